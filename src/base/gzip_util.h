#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

// gzip (RFC 1952) both ways: request bodies of the uploads, replies, the fake server.
// One error rule: input that is not a complete gzip stream (or inflates past the limit) gives
// std::nullopt; compressing cannot fail on valid input, and zlib running out of memory is thrown
// as std::bad_alloc like any other allocation.
class GZipUtil {
public:
    // gzip (default level) of the UTF-8 JSON text of the value. Strings that are not valid UTF-8
    // are written with U+FFFD in place of the bad bytes rather than failing the request.
    static QByteArray gzipEncodeData(const nlohmann::ordered_json& value);
    // gzip of raw bytes.
    static QByteArray gzipEncode(const QByteArray& bytes);
    // Inflating stops at maxSize bytes: a small hostile body must not expand into gigabytes.
    static std::optional<QByteArray> gzipDecode(const QByteArray& data, qint64 maxSize);
    // The same into `out`, whose memory is reused when it holds enough (a caller inflating reply
    // after reply into one buffer touches no fresh pages); false where gzipDecode gives nothing,
    // and `out` then holds no meaning.
    static bool gzipDecodeInto(const QByteArray& data, qint64 maxSize, QByteArray& out);
};
