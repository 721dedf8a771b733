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
    // GBK (code page 936), through the C library's converter.
    static std::optional<QString> decodeGbkStrict(const QByteArray& bytes);
};
