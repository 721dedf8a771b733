#include "base/text_codec_util.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

std::optional<QString> TextCodecUtil::decodeUtf8Strict(const QByteArray& bytes) {
    // A GBK file fails within its first characters: checking stops at the first bad byte instead
    // of converting megabytes first.
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> TextCodecUtil::decodeGbkStrict(const QByteArray& bytes) {
    // Qt's own GBK decoder maps invalid bytes into the private-use area without reporting them;
    // iconv refuses them.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const char* target = "UTF-16LE";
#else
    const char* target = "UTF-16BE";
#endif
    iconv_t cd = iconv_open(target, "GBK");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Every GBK character is one or two bytes and becomes one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * sizeof(char16_t);
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft / sizeof(char16_t)));
    return out;
}
