#pragma once

#include <QByteArray>

#include <optional>

// gzip (RFC 1952) both ways, for request bodies of the chapter uploads and for replies. Inflating
// stops at a size limit: a small hostile body must not expand into gigabytes.
class GzipCodec {
public:
    // Default compression level.
    static QByteArray compress(const QByteArray& data);
    // Empty when the input is not a complete gzip stream or would inflate past maxSize bytes.
    static std::optional<QByteArray> decompress(const QByteArray& data, qint64 maxSize);
};
