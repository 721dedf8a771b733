#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// Request bodies sent compressed.
class GZipUtil {
public:
    // gzip (RFC 1952, default level) of the UTF-8 JSON text of the value. Strings that are not
    // valid UTF-8 are written with U+FFFD in place of the bad bytes rather than failing the request.
    static QByteArray gzipEncodeData(const nlohmann::ordered_json& value);
    // gzip of raw bytes.
    static QByteArray gzipEncode(const QByteArray& bytes);
};
