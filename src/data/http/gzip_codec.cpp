/*
 * Runs zlib over memory buffers, compressing in one call into a buffer sized in advance and
 * inflating piece by piece so that the size limit is checked before each piece is kept.
 */
#include "data/http/gzip_codec.h"

#include <zlib.h>

namespace {
// 15 is zlib's largest window, and adding 16 selects the gzip header and trailer instead of the
// zlib ones.
constexpr int gzipWindowBits = 15 + 16;
constexpr int chunkSize = 64 * 1024;
} // namespace

QByteArray GzipCodec::compress(const QByteArray& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out;
    // deflateBound covers the worst case, so the single Z_FINISH call below can end the stream;
    // another result counts as failure.
    out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

std::optional<QByteArray> GzipCodec::decompress(const QByteArray& data, qint64 maxSize) {
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char buffer[chunkSize];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = chunkSize;
        rc = inflate(&stream, Z_NO_FLUSH);
        // Empty input also leaves here, since inflate then reports Z_BUF_ERROR.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = chunkSize - static_cast<qsizetype>(stream.avail_out);
        // With maxSize 100000, a first piece of 65536 is kept and a second of 40000 is refused, as
        // the sum is 105536.
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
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
