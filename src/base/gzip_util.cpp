#include "base/gzip_util.h"

#include <zlib.h>

#include <new>

namespace {
// 15 + 16: a gzip header and trailer instead of zlib's (qCompress is not gzip).
constexpr int gzipWindowBits = 15 + 16;
constexpr int chunkSize = 64 * 1024;
} // namespace

QByteArray GZipUtil::gzipEncodeData(const nlohmann::ordered_json& value) {
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return gzipEncode(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

QByteArray GZipUtil::gzipEncode(const QByteArray& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // The output buffer holds deflateBound bytes, so one call finishes the stream.
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::bad_alloc();
    out.truncate(written);
    return out;
}

std::optional<QByteArray> GZipUtil::gzipDecode(const QByteArray& data, qint64 maxSize) {
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[chunkSize];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = chunkSize;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = chunkSize - qsizetype(stream.avail_out);
        if (out.size() + produced > maxSize) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(buffer, produced);
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0)
            break; // truncated stream
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}
