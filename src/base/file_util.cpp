/*
 * Resolves relative paths within a root folder, reads, writes and deletes files there, and narrows
 * folders and files to their owner. The sandbox methods go through getAbsolutePathFromSandBox(),
 * which joins the path to its root and has isInside() compare both with links resolved. Writes use
 * QSaveFile, so an existing file is replaced only once the new content is complete. Failures come
 * back as an error text, false or an empty optional.
 */
#include "base/file_util.h"

#include "base/log_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the path with its links resolved, or an empty string when dangling links chain too deep.
// If /data/a links to /mnt/b and holds no "new", then /data/a/new/x leaves the tail "/new/x" and
// becomes /mnt/b/new/x.
QString canonicalOrClean(const QString& path, int depth = 0) {
    // Resolve links on the longest existing prefix; the rest cannot be a link yet. A dangling link
    // counts as existing: writing through it would create its target, wherever that is.
    QString existing = QDir::cleanPath(path);
    QString tail;
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        // No parent is left to try, so there is no link to resolve.
        if (slash <= 0)
            return QDir::cleanPath(path);
        tail = existing.mid(slash) + tail;
        existing = existing.left(slash);
    }
    const QFileInfo info(existing);
    if (info.isSymLink() && !info.exists()) {
        // A link whose target does not exist (yet): follow it by hand, a bounded number of times,
        // so a chain of links cannot loop forever.
        if (depth >= 16)
            return {};
        return canonicalOrClean(info.symLinkTarget() + tail, depth + 1);
    }
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + tail);
}

// Whether the path is a real folder (not a link) of this user, narrowed to 0700 when it was wider.
bool isOwnPrivateFolder(const QByteArray& path) {
    struct stat st {};
    // lstat() looks at the name itself, so a link to a folder fails here. The mask 077 picks the
    // group and other bits: 0755 leaves 055, and the folder is narrowed.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

QString FileUtil::userTempRoot() {
    const QString base = QDir::cleanPath(QDir::tempPath());
    const QByteArray path =
        QFile::encodeName(base + QStringLiteral("/quill-") + QString::number(::geteuid()));
    if (isOwnPrivateFolder(path))
        return QFile::decodeName(path);
    // mkdir() fails when anything already holds the name, even a dangling link, so success means
    // the folder is new.
    if (::mkdir(path.constData(), 0700) == 0 && isOwnPrivateFolder(path))
        return QFile::decodeName(path);
    // Something else holds the name: a link, a file, another user's folder. Remove it when this user
    // may (never following a link), and make the folder afresh.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.constData()) == 0 &&
        ::mkdir(path.constData(), 0700) == 0 && isOwnPrivateFolder(path))
        return QFile::decodeName(path);
    // A fresh private folder for the rest of the run, made once per temporary folder.
    static std::mutex mutex;
    static QHash<QString, QString> standIns;
    std::lock_guard lock(mutex);
    const QString known = standIns.value(base);
    // Checked again on each use, since the folder may have been removed or replaced during the
    // run.
    if (!known.isEmpty() && isOwnPrivateFolder(QFile::encodeName(known)))
        return known;
    // mkdtemp() writes the chosen name over the X's, so `pattern` holds the real path afterwards.
    QByteArray pattern = path + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    std::fprintf(stderr, "quill: %s is not this user's own folder; %s stands in for it in this run\n",
                 path.constData(), pattern.constData());
    standIns.insert(base, QFile::decodeName(pattern));
    return QFile::decodeName(pattern);
}

bool FileUtil::makePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    if (!QDir().mkpath(path))
        return false;
    struct stat st {};
    // stat() follows links, unlike isOwnPrivateFolder(): a link to a folder is accepted and its
    // target is narrowed.
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Another user's folder is left as it is and still counts as done.
    if ((st.st_mode & 077) == 0 || st.st_uid != ::geteuid())
        return true;
    // Only the owner's bits are kept, never added to: 0755 becomes 0700 and 0550 becomes 0500.
    return ::chmod(name.constData(), st.st_mode & 0700) == 0;
}

bool FileUtil::makePrivateFile(const QString& path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    // When the file need not be created, a missing one is a success, as there is nothing to
    // narrow.
    if (fd < 0)
        return !create && errno == ENOENT;
    // Checking and changing through the descriptor keeps both on the same file, even if the name
    // is pointed elsewhere meanwhile.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

QString FileUtil::rootPath(DirectoryType type) {
    const QString root = type == DirectoryType::applicationSupport
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : userTempRoot();
    QDir().mkpath(root);
    return QDir::cleanPath(root);
}

bool FileUtil::isInside(const QString& root, const QString& path) {
    const QString r = canonicalOrClean(root);
    const QString p = canonicalOrClean(path);
    // An empty root or an unresolvable link chain counts as outside.
    if (r.isEmpty() || p.isEmpty())
        return false;
    // The added slash keeps /data/quill2 from passing as a path inside /data/quill.
    return p == r || p.startsWith(r + QLatin1Char('/'));
}

FileUtil::Result FileUtil::getAbsolutePathFromSandBox(const QString& relativePath, DirectoryType type) {
    const QString root = rootPath(type);
    if (relativePath.isEmpty())
        return {root, {}};
    if (QDir::isAbsolutePath(relativePath) || relativePath.contains(QChar(0)))
        return {{}, QStringLiteral("path is not relative: ") + relativePath};
    // Dots are folded before the check: "a/../b" becomes "b" under the root, while "a/../../b"
    // lands beside the root and is refused.
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + relativePath);
    if (!isInside(root, joined))
        return {{}, QStringLiteral("path leaves its folder: ") + relativePath};
    return {joined, {}};
}

std::optional<QString> FileUtil::getFileFromSandBox(const QString& relativePath) {
    // Here an empty path means no file, whereas getAbsolutePathFromSandBox() would answer with the
    // root itself.
    if (relativePath.isEmpty())
        return std::nullopt;
    const Result r = getAbsolutePathFromSandBox(relativePath);
    if (!r.ok()) {
        LogUtil::w(r.error);
        return std::nullopt;
    }
    if (!QFileInfo(r.path).isFile())
        return std::nullopt;
    return r.path;
}

FileUtil::Result FileUtil::saveFileToSandBox(const QByteArray& bytes, const QString& fileName,
                                             const QString& relativeDir, DirectoryType type) {
    // The name must be a single path component; subfolders belong in `relativeDir`.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
        return {{}, QStringLiteral("bad file name: ") + fileName};
    const QString relative = relativeDir.isEmpty() ? fileName : relativeDir + QLatin1Char('/') + fileName;
    const Result target = getAbsolutePathFromSandBox(relative, type);
    if (!target.ok())
        return target;
    QDir().mkpath(QFileInfo(target.path).absolutePath());
    QSaveFile file(target.path);
    // Any failure before commit() succeeds leaves the previous file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {{},
                QStringLiteral("could not write ") + relative + QStringLiteral(": ") + file.errorString()};
    // On success the relative path is returned, the form the other sandbox methods take.
    return {relative, {}};
}

std::optional<QByteArray> FileUtil::readWhole(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is read so the caller can tell a file is too long: with a limit of
    // 100, a 150-byte file yields 101 bytes. A negative limit reads everything.
    return limit < 0 ? file.readAll() : file.read(limit + 1);
}

QString FileUtil::writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // An empty result means success, so a failure without a Qt message needs a text of its own.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("could not write ") + path : file.errorString();
    return {};
}

bool FileUtil::deleteFileFromSandBox(const QString& relativePath) {
    // Nothing to delete counts as success, and the empty path must stop here because it would
    // resolve to the root folder.
    if (relativePath.isEmpty())
        return true;
    const Result r = getAbsolutePathFromSandBox(relativePath);
    if (!r.ok()) {
        LogUtil::w(r.error);
        return false;
    }
    QFileInfo info(r.path);
    // exists() follows links and reports a dangling one as missing; the second test lets that link
    // be removed too.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(r.path);
}

// Only composes the path; the folder is not created here.
QString FileUtil::getDefaultBakPath() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           QStringLiteral("/青简写作备份"));
}
