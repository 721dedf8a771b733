#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The outcome of one upload to the object store.
struct QnyUploadResult {
    // The key under which the store keeps the object; absent when the upload failed or the store
    // named none.
    std::optional<QString> key;
    // The store's HTTP status of the failing (or last) request; 0 when no reply came at all.
    int statusCode = 0;
    // Why no key came back (the store's own "error" text where it sent one); empty on success.
    QString error;

    bool ok() const { return key.has_value(); }
};

// Puts images (covers, avatars) into the object store with an upload token that our server
// issues (GET /app/qny/token). This speaks the store's documented upload protocol itself:
// - a file under 4 MiB goes in one multipart form POST to "/" (fields token, key, file);
// - a larger one goes in blocks of 4 MiB ("/mkblk/<size>", at most 5 in flight), joined by
//   "/mkfile/<size>/key/<urlsafe base64 key>".
// The upload host comes from the configuration (QUILL_UPLOAD_HOST); the token travels with every
// request, so only https is accepted (plain http only to this machine).
class QnyUtil {
public:
    // `key` empty: the store names the object. Never throws.
    static QCoro::Task<QnyUploadResult> upload(QString file, QString key, QString uploadToken);

    // The configured upload host without a trailing "/", empty when unset or not acceptable.
    static QString uploadHost();
    static inline const QString uploadHostName = QStringLiteral("QUILL_UPLOAD_HOST");

    static constexpr qint64 partSize = 4LL * 1024 * 1024;
    static constexpr int maxPartsInFlight = 5;

    // A book's cover as a local file to upload: only a value of the form this program writes
    // ("quill_images/cover_" digits ".jpg") that names an existing file inside the
    // application-support image folder. Anything else (a stored key from the server, a path that
    // leaves the folder) is not a local file and must be neither read nor deleted.
    static std::optional<QString> localCoverFile(const QString& cover);
    static bool isLocalCoverPath(const QString& cover);

    // Seam: how long a request may stay silent before it is given up.
    static void setTimeoutMs(int ms);
    // Seam: the largest reply read and how long one request may take in all.
    static void setReplyLimits(qint64 maxBytes, int deadlineMs);
};
