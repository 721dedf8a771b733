/*
 * Turns JSON values or raw bytes into a single gzip stream held in memory. The JSON entry point
 * serialises to text and feeds it to the byte entry point, which runs zlib once over the whole
 * input and throws std::runtime_error when zlib fails.
 */
#include "utils/gzip_util.h"

#include <zlib.h>

#include <stdexcept>

QByteArray GZipUtil::gzipEncodeData(const nlohmann::ordered_json& value) {
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // fromRawData wraps the text without copying, so `text` has to outlive this call.
    return gzipEncode(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

QByteArray GZipUtil::gzipEncode(const QByteArray& bytes) {
    z_stream stream{};
    // windowBits 15 + 16: a gzip header and trailer instead of zlib's (qCompress is not gzip).
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    // deflateBound gives the worst-case output size, which lets one Z_FINISH call complete without
    // a loop that grows the buffer.
    out.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    // Runs before the result is checked so that the throwing path releases zlib's state too.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    out.truncate(written);
    return out;
}
