#include "base/text_codec_util.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>

std::optional<QString> TextCodecUtil::decodeUtf8Strict(const QByteArray& bytes) {
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {
bool hasUtf16Mark(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// Zero bytes in the even and in the odd places.
std::pair<qsizetype, qsizetype> zeroCounts(const QByteArray& bytes) {
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0')
            ++(i % 2 == 0 ? even : odd);
    return {even, odd};
}
} // namespace

bool TextCodecUtil::looksLikeUtf16(const QByteArray& bytes) {
    if (hasUtf16Mark(bytes))
        return true;
    const auto [even, odd] = zeroCounts(bytes);
    if (even + odd == 0)
        return false;
    // Every fourth code unit or more carries a zero byte in UTF-16 text with line ends and ASCII.
    const bool dense = std::max(even, odd) * 4 >= bytes.size() / 2;
    return dense || !decodeUtf8Strict(bytes);
}

std::optional<QString> TextCodecUtil::decodeUtf16Strict(const QByteArray& bytes) {
    if (!looksLikeUtf16(bytes) || bytes.size() % 2 != 0)
        return std::nullopt;
    bool littleEndian = true;
    qsizetype from = 0;
    if (hasUtf16Mark(bytes)) {
        littleEndian = bytes.startsWith("\xFF\xFE");
        from = 2;
    } else {
        const auto [even, odd] = zeroCounts(bytes);
        littleEndian = odd >= even;
    }
    QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes).sliced(from));
    if (decoder.hasError())
        return std::nullopt;
    // A lone surrogate is no text either.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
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
