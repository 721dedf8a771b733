#include "entity/json_text.h"

#include <QByteArray>
#include <QStringEncoder>

#include <array>
#include <charconv>

namespace json_text {

namespace {

constexpr std::array<bool, 256> escapeTable = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte)
        table[std::size_t(byte)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

bool needsEscape(unsigned char byte) {
    return escapeTable[byte];
}

void appendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
        out.append(escaped, sizeof escaped);
        return;
    }
    }
}

// Appends `bytes` escaped; `bytes` must not point into `out`.
void appendEscapedRuns(std::string& out, std::string_view bytes) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!needsEscape(byte))
            continue;
        out.append(bytes.data() + run, i - run);
        appendEscaped(out, byte);
        run = i + 1;
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

bool hasLoneSurrogate(const QString& value) {
    const QChar* const units = value.constData();
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit > 0xDBFF || i + 1 == size || !units[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

} // namespace

void appendString(std::string& out, std::string_view utf8) {
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    appendEscapedRuns(out, utf8);
    out += '"';
}

void appendString(std::string& out, const QString& value) {
    // A lone surrogate is written as toUtf8 writes it ('?', where QStringEncoder writes U+FFFD),
    // which is what the map's text has always held; every other text is encoded in a buffer kept
    // per thread, with the same bytes. A chapter-sized text gets a buffer of its own, so that no
    // thread keeps megabytes after one long chapter.
    if (hasLoneSurrogate(value)) {
        const QByteArray utf8 = value.toUtf8();
        appendString(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        return;
    }
    constexpr std::size_t keptBufferBytes = 64 * 1024;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const auto needed = std::size_t(encoder.requiredSpace(value.size()));
    thread_local std::string kept;
    std::string own;
    std::string& utf8 = needed <= keptBufferBytes ? kept : own;
    if (utf8.size() < needed)
        utf8.resize(needed);
    const char* const end = encoder.appendToBuffer(utf8.data(), value);
    appendString(out, std::string_view(utf8.data(), std::size_t(end - utf8.data())));
}

void appendInteger(std::string& out, std::int64_t value) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, std::size_t(end - digits));
}

} // namespace json_text
