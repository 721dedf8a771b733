#include "base/gzip_util.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {
// 15 + 16: a gzip header and trailer instead of zlib's (qCompress is not gzip).
constexpr int gzipWindowBits = 15 + 16;
constexpr qint64 chunkSize = 64 * 1024;
// A gzip stream's header and trailer take 18 bytes; deflate makes at most 1032 bytes of one.
constexpr qsizetype minGzipSize = 18;
constexpr qint64 maxDeflateRatio = 1032;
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
    QByteArray out;
    if (!gzipDecodeInto(data, maxSize, out))
        return std::nullopt;
    return out;
}

bool GZipUtil::gzipDecodeInto(const QByteArray& data, qint64 maxSize, QByteArray& out) {
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    // Inflating runs straight into the result. Its first size is the one the gzip trailer gives
    // (the last four bytes, modulo 2^32), so that a reply of megabytes is not copied again and
    // again as it grows; that size comes from outside, so it is a hint only: never above the limit
    // or what deflate can make of the input (at most 1032 to 1), and a stream that does not match
    // it grows the result (or is refused by zlib's own length check). Memory `out` already holds
    // is reused up to its capacity.
    const qint64 ceiling = std::clamp<qint64>(maxSize, 0, std::numeric_limits<qint64>::max() - 1);
    qint64 hint = 4 * qint64(data.size()) + 256;
    if (data.size() >= minGzipSize) {
        const auto* tail = reinterpret_cast<const unsigned char*>(data.constData() + data.size() - 4);
        hint = qint64(tail[0]) | qint64(tail[1]) << 8 | qint64(tail[2]) << 16 | qint64(tail[3]) << 24;
        hint = std::min(hint, maxDeflateRatio * qint64(data.size()));
    }
    // One byte past the limit tells a result of exactly the limit from a larger one.
    out.resize(std::clamp<qint64>(hint, 1, ceiling + 1));
    qint64 produced = 0;
    int rc = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (produced > ceiling)
                break;
            out.resize(std::min(std::max(2 * produced, chunkSize), ceiling + 1));
        }
        const qint64 room = std::min<qint64>(out.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(room);
        rc = inflate(&stream, Z_NO_FLUSH);
        produced += room - qint64(stream.avail_out);
        if (rc != Z_OK || (stream.avail_in == 0 && stream.avail_out > 0))
            break; // the end, damage, or a stream cut short
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END || produced > ceiling)
        return false;
    out.truncate(produced);
    return true;
}
