#pragma once

#include "settings/hive_frame.h"
#include "settings/hive_value.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

// One key-value store kept in an append-only file of frames (see HiveFrame) in its own folder:
// "<name>.hive" holds the data, "<name>.lock" is locked for as long as the store is open so
// that no second process appends to the same file, and "<name>.hivec" exists only while a
// compaction runs or after one was interrupted.
//
// Reads are served from memory. Every put appends one frame at once, synchronously, so frames
// reach the file in the order of the calls. The folder and the files are readable by the user
// only: the store holds the login token.
class HiveBox {
public:
    enum class OpenStatus { opened, alreadyInUse, failed };

    // Writes the whole frame at the file's current position and returns the number of bytes
    // written, -1 on error. Tests replace it to make writes fail part-way.
    using Writer = std::function<qint64(QFile& file, const QByteArray& frame)>;

    // Bytes per read and write while copying live frames into the compaction file.
    static constexpr qint64 compactionBufferSize = 64000;

    HiveBox(const QString& folder, const QString& name);
    ~HiveBox();
    HiveBox(const HiveBox&) = delete;
    HiveBox& operator=(const HiveBox&) = delete;

    OpenStatus open(QString* error = nullptr);
    void close();
    bool isOpen() const { return open_; }

    // The stored value, or null when the key is absent.
    const HiveValue* get(const QString& key) const;
    bool contains(const QString& key) const;

    // Stores the value (also when it equals the stored one). On failure the in-memory state is
    // as before the call, the next write overwrites whatever part of the frame reached the file,
    // and the reason is in `error`.
    bool put(const QString& key, const HiveValue& value, QString* error = nullptr);
    // Deletes the key; writes nothing and succeeds when it is absent.
    bool remove(const QString& key, QString* error = nullptr);

    int liveCount() const { return int(entries_.size()); }
    // Frames in the file that a later frame replaced or deleted.
    int staleCount() const { return stale_; }

    QString dataPath() const;
    QString lockPath() const;
    QString compactionPath() const;

    void setWriter(Writer writer);
    // Keys whose earlier values must not outlive their replacement or removal in the file (the
    // login token): writing or removing one compacts the file at once when it held an older value,
    // and opening a file that still holds one compacts it. Set before open().
    void setSecretKeys(const QStringList& keys);

private:
    struct Entry {
        HiveValue value;
        qint64 offset = 0;
        qint64 length = 0;
    };

    bool prepareFiles(QString* error);
    bool takeLock(QString* error, bool* inUse);
    bool readFrames(QString* error);
    bool appendFrame(const QByteArray& frame, QString* error);
    void compactIfNeeded();
    void compactSecret();
    bool compact(QString* error);
    bool openDataFile(QString* error);

    QString folder_;
    QString name_;
    bool open_ = false;
    QHash<QByteArray, Entry> entries_;
    int stale_ = 0;
    QSet<QByteArray> secretKeys_;
    bool staleSecret_ = false; // an old value of a secret key is still in the file
    qint64 end_ = 0;           // end of the last good frame: where the next frame goes
    QFile data_;
    QFile lock_;
#ifndef Q_OS_UNIX
    std::unique_ptr<QLockFile> lockFile_;
#endif
    Writer writer_;
};
