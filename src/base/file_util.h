#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The roots every kept file lives under.
enum class DirectoryType { applicationSupport = 0, temporary = 1 };

// Places the program's files under its two roots. Relative paths may come from outside (a book
// cover named by the server, an imported file): one that leaves its root (".." parts, an absolute
// path, a symbolic link pointing outside) is refused with a clear error instead of being used.
class FileUtil {
public:
    struct Result {
        QString path;  // absolute or relative, as the operation says
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // The root folder itself, created when missing.
    static QString rootPath(DirectoryType type = DirectoryType::applicationSupport);

    // This user's own folder under the system's temporary folder ("quill-<uid>", mode 0700), which
    // the temporary root and the logs use: the shared temporary folder is writable by every local
    // user. A folder of that name that is a link, not a folder, or another user's is never used:
    // it is removed when it can be, else a fresh private folder stands in for it for this run.
    // Logs nothing (the log lives in it); empty when no private folder could be made.
    static QString userTempRoot();

    // The root joined with the relative path; an empty relative path gives the root.
    static Result getAbsolutePathFromSandBox(const QString& relativePath,
                                             DirectoryType type = DirectoryType::applicationSupport);

    // The absolute path of an existing file under the application-support root, else nothing.
    static std::optional<QString> getFileFromSandBox(const QString& relativePath);

    // Writes the bytes to root/relativeDir/fileName (creating folders, replacing content) and
    // returns "relativeDir/fileName", or "fileName" when relativeDir is empty.
    static Result saveFileToSandBox(const QByteArray& bytes, const QString& fileName,
                                    const QString& relativeDir,
                                    DirectoryType type = DirectoryType::applicationSupport);

    // The content of the file at `path`; nothing when it cannot be read. With a `limit`, at most
    // limit + 1 bytes, so that a caller sees a file larger than it takes without reading all of it.
    // Safe on any thread.
    static std::optional<QByteArray> readWhole(const QString& path, qint64 limit = -1);

    // Writes `bytes` to `path` whole or not at all: into a new file that then replaces the old.
    // The reason in words when it failed, else empty. Safe on any thread.
    static QString writeWhole(const QString& path, const QByteArray& bytes);

    // Deletes the file under the application-support root when the path is not empty and the file
    // exists; false only when a path was refused or the removal failed.
    static bool deleteFileFromSandBox(const QString& relativePath);

    // <Documents>/青简写作备份 (not created here).
    static QString getDefaultBakPath();

    // Folders and files only this user may read: the writing databases (and their SQLite side
    // files) and the backups hold the author's text. A folder is created with its parents; the
    // folder itself, and a file, are narrowed to 0700 / 0600 when this user owns them and they were
    // wider (as older versions left them). makePrivateFile creates a missing file empty when
    // `create` is set. False when the folder or file could not be made or narrowed.
    static bool makePrivateFolder(const QString& path);
    static bool makePrivateFile(const QString& path, bool create);

    // Whether `path` (absolute) lies inside `root` (absolute) once symbolic links are resolved.
    static bool isInside(const QString& root, const QString& path);
};
