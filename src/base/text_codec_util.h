#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Strict decoders for text read from outside: a malformed or truncated sequence is an error,
// never a silent replacement character.
class TextCodecUtil {
public:
    // UTF-8; a leading byte-order mark is dropped.
    static std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);
    // UTF-16 told by its byte-order mark, or else by its zero bytes: text in UTF-8 or GBK holds
    // none, while the ASCII letters, digits and line ends of UTF-16 text each bring one (in the
    // odd places for little-endian, the even ones for big-endian). Nothing when the bytes carry
    // neither sign, or do not decode.
    static std::optional<QString> decodeUtf16Strict(const QByteArray& bytes);
    // Whether the bytes are to be read as UTF-16 and nothing else: a byte-order mark, or zero
    // bytes, unless they are valid UTF-8 with only a stray zero byte here and there.
    static bool looksLikeUtf16(const QByteArray& bytes);
    // GBK (code page 936), through the C library's converter.
    static std::optional<QString> decodeGbkStrict(const QByteArray& bytes);
};
