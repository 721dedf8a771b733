#include "settings/hive_box.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

constexpr auto ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Store messages are printed, not logged at a level: they reach the day's file through the print
// hook whatever the running level is.
void print(const QString& text) {
    qInfo().noquote() << text;
}

void set(QString* error, const QString& text) {
    if (error)
        *error = text;
}

qint64 writeWhole(QFile& file, const QByteArray& frame) {
    return file.write(frame);
}

void syncToDisk(QFile& file) {
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#else
    Q_UNUSED(file);
#endif
}

// Moves `from` over `to` in one step, so that a crash leaves either the old or the new file.
bool replaceFile(const QString& from, const QString& to, QString* error) {
#ifdef Q_OS_UNIX
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    set(error, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
#else
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()),
                            std::filesystem::path(to.toStdWString()), ec);
    if (!ec)
        return true;
    set(error, QString::fromStdString(ec.message()));
    return false;
#endif
}

} // namespace

HiveBox::HiveBox(const QString& folder, const QString& name)
    : folder_(folder)
    , name_(name)
    , writer_(writeWhole) {}

HiveBox::~HiveBox() {
    close();
}

QString HiveBox::dataPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".hive");
}

QString HiveBox::lockPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

QString HiveBox::compactionPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".hivec");
}

void HiveBox::setWriter(Writer writer) {
    writer_ = writer ? std::move(writer) : Writer(writeWhole);
}

void HiveBox::setSecretKeys(const QStringList& keys) {
    secretKeys_.clear();
    for (const QString& key : keys)
        secretKeys_.insert(HiveFrame::textKey(key));
}

HiveBox::OpenStatus HiveBox::open(QString* error) {
    if (open_)
        return OpenStatus::opened;
    if (!QDir().mkpath(folder_)) {
        set(error, QStringLiteral("Could not create the settings folder ") + folder_);
        return OpenStatus::failed;
    }
    QFile::setPermissions(folder_, ownerFolder);

    // The lock comes first: a second process must not touch the files at all, not even to
    // restore or delete a compaction file that the first one is still writing.
    bool inUse = false;
    if (!takeLock(error, &inUse))
        return inUse ? OpenStatus::alreadyInUse : OpenStatus::failed;
    if (!prepareFiles(error) || !openDataFile(error) || !readFrames(error)) {
        close();
        return OpenStatus::failed;
    }
    open_ = true;
    // Left behind by a build that kept old secrets, or by a compaction that failed.
    if (staleSecret_)
        compactSecret();
    return OpenStatus::opened;
}

bool HiveBox::takeLock(QString* error, bool* inUse) {
    *inUse = false;
#ifdef Q_OS_UNIX
    lock_.setFileName(lockPath());
    if (!lock_.open(QIODevice::WriteOnly, ownerFile)) {
        set(error, QStringLiteral("Could not open the settings lock file: ") + lock_.errorString());
        return false;
    }
    lock_.setPermissions(ownerFile);
    if (::flock(lock_.handle(), LOCK_EX | LOCK_NB) != 0) {
        *inUse = errno == EWOULDBLOCK;
        set(error, *inUse ? QStringLiteral("The settings store is already open in another Quill process.")
                          : QStringLiteral("Could not lock the settings store."));
        lock_.close();
        return false;
    }
#else
    lockFile_ = std::make_unique<QLockFile>(lockPath());
    lockFile_->setStaleLockTime(0);
    if (!lockFile_->tryLock(0)) {
        *inUse = lockFile_->error() == QLockFile::LockFailedError;
        set(error, *inUse ? QStringLiteral("The settings store is already open in another Quill process.")
                          : QStringLiteral("Could not lock the settings store."));
        lockFile_.reset();
        return false;
    }
#endif
    return true;
}

bool HiveBox::prepareFiles(QString* error) {
    const QString data = dataPath();
    const QString compacted = compactionPath();
    if (QFileInfo::exists(data)) {
        // The data file survived, so the compaction never got as far as replacing it.
        if (QFileInfo::exists(compacted))
            QFile::remove(compacted);
    } else if (QFileInfo::exists(compacted)) {
        print(QStringLiteral("Restoring compacted file."));
        if (!QFile::rename(compacted, data)) {
            set(error, QStringLiteral("Could not restore the compacted settings file."));
            return false;
        }
    }
    return true;
}

bool HiveBox::openDataFile(QString* error) {
    data_.setFileName(dataPath());
    // Unbuffered: a frame is handed to the system in one write, and a failure shows at once.
    if (!data_.open(QIODevice::ReadWrite | QIODevice::Unbuffered, ownerFile)) {
        set(error, QStringLiteral("Could not open the settings file: ") + data_.errorString());
        return false;
    }
    data_.setPermissions(ownerFile);
    return true;
}

bool HiveBox::readFrames(QString* error) {
    entries_.clear();
    stale_ = 0;
    staleSecret_ = false;
    end_ = 0;
    if (!data_.seek(0)) {
        set(error, QStringLiteral("Could not read the settings file: ") + data_.errorString());
        return false;
    }
    const QByteArray bytes = data_.readAll();
    if (bytes.size() != data_.size()) {
        set(error, QStringLiteral("Could not read the settings file: ") + data_.errorString());
        return false;
    }
    qint64 offset = 0;
    while (offset < bytes.size()) {
        auto frame = HiveFrame::decode(bytes, offset);
        if (!frame) {
            // Everything from the damaged frame on is lost; what came before stands.
            print(QStringLiteral("Recovering corrupted box."));
            if (!data_.resize(offset)) {
                set(error, QStringLiteral("Could not repair the settings file: ") + data_.errorString());
                return false;
            }
            break;
        }
        if (frame->value) {
            auto it = entries_.find(frame->key);
            if (it != entries_.end()) {
                ++stale_;
                staleSecret_ = staleSecret_ || secretKeys_.contains(frame->key);
                *it = Entry{std::move(*frame->value), frame->offset, frame->length};
            } else {
                entries_.insert(frame->key, Entry{std::move(*frame->value), frame->offset, frame->length});
            }
        } else if (entries_.remove(frame->key) > 0) {
            ++stale_;
            staleSecret_ = staleSecret_ || secretKeys_.contains(frame->key);
        }
        offset += frame->length;
    }
    end_ = offset;
    return true;
}

void HiveBox::close() {
    data_.close();
#ifdef Q_OS_UNIX
    if (lock_.isOpen()) {
        ::flock(lock_.handle(), LOCK_UN);
        lock_.close();
    }
#else
    lockFile_.reset();
#endif
    entries_.clear();
    stale_ = 0;
    end_ = 0;
    open_ = false;
}

const HiveValue* HiveBox::get(const QString& key) const {
    // Settings are read on every paint: a short ASCII key (all of the program's) is looked up
    // as its stored form built on the stack.
    constexpr qsizetype shortKey = 62;
    if (key.size() <= shortKey) {
        char stored[shortKey + 2];
        stored[0] = char(1);
        stored[1] = char(key.size());
        bool ascii = true;
        for (qsizetype i = 0; i < key.size() && ascii; ++i) {
            const char16_t c = key.at(i).unicode();
            ascii = c < 0x80;
            stored[i + 2] = char(c);
        }
        if (ascii) {
            auto it = entries_.constFind(QByteArray::fromRawData(stored, key.size() + 2));
            return it == entries_.constEnd() ? nullptr : &it->value;
        }
    }
    const QByteArray k = HiveFrame::textKey(key);
    if (k.isEmpty())
        return nullptr;
    auto it = entries_.constFind(k);
    return it == entries_.constEnd() ? nullptr : &it->value;
}

bool HiveBox::contains(const QString& key) const {
    return get(key) != nullptr;
}

bool HiveBox::appendFrame(const QByteArray& frame, QString* error) {
    if (!data_.seek(end_)) {
        set(error, QStringLiteral("Could not write the settings file: ") + data_.errorString());
        return false;
    }
    const qint64 written = writer_(data_, frame);
    if (written == frame.size())
        return true;
    set(error,
        QStringLiteral("Could not write the settings file: ") +
            (data_.error() != QFileDevice::NoError ? data_.errorString() : QStringLiteral("short write")));
    data_.unsetError();
    // Drop whatever part of the frame reached the file; when that fails too, the next frame is
    // written over it anyway and anything left behind is cut off at the next opening.
    data_.resize(end_);
    return false;
}

bool HiveBox::put(const QString& key, const HiveValue& value, QString* error) {
    if (!open_) {
        set(error, QStringLiteral("The settings store is not open."));
        return false;
    }
    const QByteArray k = HiveFrame::textKey(key);
    if (k.isEmpty()) {
        set(error, QStringLiteral("Settings key longer than 255 bytes: ") + key.left(40));
        return false;
    }
    const QByteArray frame = HiveFrame::encode(k, &value);
    if (frame.size() > qint64(std::numeric_limits<quint32>::max())) {
        set(error, QStringLiteral("Settings value too large: ") + key);
        return false;
    }

    // Memory first, so that readers see the value at once; undone when the write fails.
    std::optional<Entry> previous;
    if (auto it = entries_.find(k); it != entries_.end())
        previous = *it;
    entries_.insert(k, Entry{value, end_, frame.size()});
    if (!appendFrame(frame, error)) {
        if (previous)
            entries_.insert(k, *previous);
        else
            entries_.remove(k);
        return false;
    }
    end_ += frame.size();
    if (previous) {
        ++stale_;
        if (secretKeys_.contains(k)) {
            compactSecret();
            return true;
        }
    }
    compactIfNeeded();
    return true;
}

bool HiveBox::remove(const QString& key, QString* error) {
    if (!open_) {
        set(error, QStringLiteral("The settings store is not open."));
        return false;
    }
    const QByteArray k = HiveFrame::textKey(key);
    auto it = k.isEmpty() ? entries_.end() : entries_.find(k);
    if (it == entries_.end())
        return true;
    const Entry previous = *it;
    entries_.erase(it);
    const QByteArray frame = HiveFrame::encode(k, nullptr);
    if (!appendFrame(frame, error)) {
        entries_.insert(k, previous);
        return false;
    }
    end_ += frame.size();
    ++stale_;
    if (secretKeys_.contains(k)) {
        compactSecret();
        return true;
    }
    compactIfNeeded();
    return true;
}

void HiveBox::compactIfNeeded() {
    // With no live key left every frame is stale: the ratio counts as infinite.
    if (stale_ <= 60 || (!entries_.isEmpty() && double(stale_) / double(entries_.size()) <= 0.15))
        return;
    QString error;
    if (!compact(&error))
        qWarning().noquote() << error;
}

void HiveBox::compactSecret() {
    staleSecret_ = true;
    QString error;
    // On failure the value is stored all the same; its old one goes at the next compaction or opening.
    if (!compact(&error))
        qWarning().noquote() << error;
}

bool HiveBox::compact(QString* error) {
    QList<Entry*> live;
    live.reserve(entries_.size());
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        live.append(&it.value());
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    QFile out(compactionPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerFile)) {
        set(error, QStringLiteral("Could not compact box: ") + out.errorString());
        return false;
    }
    const auto abandon = [&](const QString& text) {
        set(error, text);
        out.close();
        out.remove();
        return false;
    };

    // Live frames are copied byte for byte, in file order, without decoding them again.
    QByteArray buffer(compactionBufferSize, Qt::Uninitialized);
    for (const Entry* e : live) {
        if (!data_.seek(e->offset))
            return abandon(QStringLiteral("Could not compact box: Unexpected EOF."));
        for (qint64 left = e->length; left > 0;) {
            const qint64 chunk = std::min(left, compactionBufferSize);
            if (data_.read(buffer.data(), chunk) != chunk)
                return abandon(QStringLiteral("Could not compact box: Unexpected EOF."));
            if (out.write(buffer.constData(), chunk) != chunk)
                return abandon(QStringLiteral("Could not compact box: ") + out.errorString());
            left -= chunk;
        }
    }
    out.flush();
    syncToDisk(out);
    out.close();

    data_.close();
    QString renameError;
    if (!replaceFile(compactionPath(), dataPath(), &renameError)) {
        QFile::remove(compactionPath());
        set(error, QStringLiteral("Could not compact box: ") + renameError);
        QString reopenError;
        if (!openDataFile(&reopenError)) {
            open_ = false;
            set(error, reopenError);
        }
        return false;
    }
    if (!openDataFile(error)) {
        // The compacted file is in place and complete; the next opening reads it.
        open_ = false;
        return false;
    }
    qint64 offset = 0;
    for (Entry* e : live) {
        e->offset = offset;
        offset += e->length;
    }
    end_ = offset;
    stale_ = 0;
    staleSecret_ = false;
    return true;
}
