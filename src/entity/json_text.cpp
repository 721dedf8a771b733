#include "entity/json_text.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace json_text {

namespace {

// Bytes a JSON string cannot hold as they are: control characters, the quote and the backslash.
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

// The letter of a byte's two-byte escape, or 0 where the byte is written as \u00xx.
constexpr std::array<char, 256> escapeLetter = [] {
    std::array<char, 256> table{};
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// Writes the escape of `byte` at `w` (two bytes, or six for \u00xx) and gives the position after it.
char* writeEscaped(char* w, unsigned char byte) {
    *w++ = '\\';
    if (const char letter = escapeLetter[byte]) {
        *w++ = letter;
        return w;
    }
    static constexpr char hex[] = "0123456789abcdef";
    const char rest[] = {'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
    std::memcpy(w, rest, sizeof rest);
    return w + sizeof rest;
}

void appendEscaped(std::string& out, unsigned char byte) {
    char escaped[6];
    out.append(escaped, std::size_t(writeEscaped(escaped, byte) - escaped));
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

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool readHex4(const char* p, char16_t& unit) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value << 4 | digit;
    }
    unit = char16_t(value);
    return true;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads a text's body from `p` (after the opening quote) and gives the position after the closing
// quote, or null where the parser would refuse it or read it otherwise. Decode writes the UTF-16
// units at `out`, which has room for one unit per byte of the body.
template <bool Decode>
const char* scanText(const char* p, const char* const end, char16_t*& out) {
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (!needsEscape(c)) {
                if constexpr (Decode)
                    *out++ = c;
                ++p;
                continue;
            }
            if (c == '"')
                return p + 1;
            if (c != '\\' || end - p < 2)
                return nullptr;
            char16_t unit = 0;
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
                unit = char16_t(p[1]);
                break;
            case 'b':
                unit = u'\b';
                break;
            case 'f':
                unit = u'\f';
                break;
            case 'n':
                unit = u'\n';
                break;
            case 'r':
                unit = u'\r';
                break;
            case 't':
                unit = u'\t';
                break;
            case 'u': {
                if (end - p < 6 || !readHex4(p + 2, unit) || isLowSurrogate(unit))
                    return nullptr;
                if (!isHighSurrogate(unit)) {
                    if constexpr (Decode)
                        *out++ = unit;
                    p += 6;
                    continue;
                }
                char16_t low = 0;
                if (end - p < 12 || p[6] != '\\' || p[7] != 'u' || !readHex4(p + 8, low) ||
                    !isLowSurrogate(low))
                    return nullptr;
                if constexpr (Decode) {
                    *out++ = unit;
                    *out++ = low;
                }
                p += 12;
                continue;
            }
            default:
                return nullptr;
            }
            if constexpr (Decode)
                *out++ = unit;
            p += 2;
            continue;
        }
        // Well-formed UTF-8 only: no overlong form, no surrogate, nothing beyond U+10FFFF.
        if (c < 0xC2)
            return nullptr;
        if (c < 0xE0) {
            if (end - p < 2 || !isContinuation(static_cast<unsigned char>(p[1])))
                return nullptr;
            if constexpr (Decode)
                *out++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        if (c < 0xF0) {
            if (end - p < 3)
                return nullptr;
            const auto b1 = static_cast<unsigned char>(p[1]);
            const auto b2 = static_cast<unsigned char>(p[2]);
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : 0xBF;
            if (b1 < low || b1 > high || !isContinuation(b2))
                return nullptr;
            if constexpr (Decode)
                *out++ = char16_t((c & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
            p += 3;
            continue;
        }
        if (c > 0xF4 || end - p < 4)
            return nullptr;
        const auto b1 = static_cast<unsigned char>(p[1]);
        const auto b2 = static_cast<unsigned char>(p[2]);
        const auto b3 = static_cast<unsigned char>(p[3]);
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        if (b1 < low || b1 > high || !isContinuation(b2) || !isContinuation(b3))
            return nullptr;
        if constexpr (Decode) {
            const char32_t point = char32_t(c & 0x07) << 18 | char32_t(b1 & 0x3F) << 12 |
                                   char32_t(b2 & 0x3F) << 6 | char32_t(b3 & 0x3F);
            *out++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
        p += 4;
    }
    return nullptr;
}

// The bytes of a text's body from `p` to its closing quote (or to `end`).
std::size_t textBodyBound(const char* p, const char* const end) {
    const char* q = p;
    while (q < end && *q != '"')
        q += *q == '\\' ? 2 : 1;
    return std::size_t(std::min(q, end) - p);
}

} // namespace

void appendString(std::string& out, std::string_view utf8) {
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    appendEscapedRuns(out, utf8);
    out += '"';
}

void appendString(std::string& out, const QString& value) {
    // One pass from UTF-16 to escaped UTF-8, written in place: the text is sized for three bytes
    // per unit and the quotes, which only a six-byte escape outgrows (it adds three). A lone
    // surrogate is written as toUtf8 writes it ('?', where QStringEncoder writes U+FFFD), which is
    // what the map's text has always held.
    const std::size_t start = out.size();
    const char16_t* const units = reinterpret_cast<const char16_t*>(value.constData());
    const std::size_t size = std::size_t(value.size());
    out.resize(start + 3 * size + 2);
    char* w = out.data() + start;
    *w++ = '"';
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            const auto byte = static_cast<unsigned char>(unit);
            if (!needsEscape(byte)) {
                *w++ = char(byte);
                continue;
            }
            if (!escapeLetter[byte]) {
                // Six bytes where three were kept.
                const std::size_t offset = std::size_t(w - out.data());
                out.resize(out.size() + 3);
                w = out.data() + offset;
            }
            w = writeEscaped(w, byte);
        } else if (unit < 0x800) {
            *w++ = char(0xC0 | (unit >> 6));
            *w++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            *w++ = char(0xE0 | (unit >> 12));
            *w++ = char(0x80 | ((unit >> 6) & 0x3F));
            *w++ = char(0x80 | (unit & 0x3F));
        } else if (unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            const char32_t point = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            *w++ = char(0xF0 | (point >> 18));
            *w++ = char(0x80 | ((point >> 12) & 0x3F));
            *w++ = char(0x80 | ((point >> 6) & 0x3F));
            *w++ = char(0x80 | (point & 0x3F));
            ++i;
        } else {
            out.resize(start);
            const QByteArray utf8 = value.toUtf8();
            appendString(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
            return;
        }
    }
    *w++ = '"';
    out.resize(std::size_t(w - out.data()));
}

void appendInteger(std::string& out, std::int64_t value) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, std::size_t(end - digits));
}

bool FlatObjectReader::open() {
    skipWhitespace();
    if (at_ == end_ || *at_ != '{')
        return false;
    ++at_;
    return true;
}

FlatObjectReader::Step FlatObjectReader::next(std::string_view& key) {
    skipWhitespace();
    if (at_ != end_ && *at_ == '}') {
        ++at_;
        return Step::end;
    }
    if (!first_) {
        if (at_ == end_ || *at_ != ',')
            return Step::giveUp;
        ++at_;
        skipWhitespace();
    }
    first_ = false;
    if (at_ == end_ || *at_ != '"')
        return Step::giveUp;
    const char* const begin = ++at_;
    char16_t* none = nullptr;
    const char* const after = scanText<false>(begin, end_, none);
    if (!after)
        return Step::giveUp;
    key = std::string_view(begin, std::size_t(after - 1 - begin));
    if (key.find('\\') != std::string_view::npos)
        return Step::giveUp;
    at_ = after;
    skipWhitespace();
    if (at_ == end_ || *at_ != ':')
        return Step::giveUp;
    ++at_;
    return Step::member;
}

bool FlatObjectReader::value(FlatValue& value, QString* text) {
    skipWhitespace();
    if (at_ == end_)
        return false;
    switch (*at_) {
    case '"': {
        value.kind = FlatValue::Kind::text;
        const char* const begin = at_ + 1;
        const char* after = nullptr;
        if (!text) {
            char16_t* none = nullptr;
            after = scanText<false>(begin, end_, none);
        } else {
            // A body never has more units than bytes. Texts are decoded in a buffer kept per
            // thread; a longer one gets a buffer of its own, so that no thread keeps megabytes.
            constexpr std::size_t keptUnits = 32 * 1024;
            std::size_t room = std::size_t(end_ - begin);
            if (room > keptUnits)
                room = textBodyBound(begin, end_);
            thread_local std::u16string kept;
            std::u16string own;
            std::u16string& buffer = room <= keptUnits ? kept : own;
            if (buffer.size() < room)
                buffer.resize(room);
            char16_t* out = buffer.data();
            after = scanText<true>(begin, end_, out);
            // QString::fromUtf8 drops a byte order mark at the start of a text, so one there
            // reads as the map's conversion decides.
            if (out != buffer.data() && buffer.front() == u'\uFEFF')
                return false;
            if (after)
                *text =
                    QString(reinterpret_cast<const QChar*>(buffer.data()), qsizetype(out - buffer.data()));
        }
        if (!after)
            return false;
        at_ = after;
        return true;
    }
    case 't':
        value.kind = FlatValue::Kind::boolean;
        value.boolean = true;
        return literal("true");
    case 'f':
        value.kind = FlatValue::Kind::boolean;
        value.boolean = false;
        return literal("false");
    case 'n':
        value.kind = FlatValue::Kind::null;
        return literal("null");
    default:
        return integer(value);
    }
}

bool FlatObjectReader::utf8Text(QByteArray& bytes) {
    skipWhitespace();
    if (at_ == end_ || *at_ != '"')
        return false;
    const char* const begin = at_ + 1;
    char16_t* none = nullptr;
    const char* const after = scanText<false>(begin, end_, none);
    if (!after)
        return false;
    // Checked whole above: the runs between escapes are well-formed UTF-8 and every escape is
    // complete. An escape never takes fewer bytes than what it stands for.
    const char* const close = after - 1;
    bytes.resize(close - begin);
    char* w = bytes.data();
    const auto put = [&w](char32_t point) {
        if (point < 0x80) {
            *w++ = char(point);
        } else if (point < 0x800) {
            *w++ = char(0xC0 | point >> 6);
            *w++ = char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            *w++ = char(0xE0 | point >> 12);
            *w++ = char(0x80 | (point >> 6 & 0x3F));
            *w++ = char(0x80 | (point & 0x3F));
        } else {
            *w++ = char(0xF0 | point >> 18);
            *w++ = char(0x80 | (point >> 12 & 0x3F));
            *w++ = char(0x80 | (point >> 6 & 0x3F));
            *w++ = char(0x80 | (point & 0x3F));
        }
    };
    for (const char* p = begin; p < close;) {
        const auto* slash = static_cast<const char*>(std::memchr(p, '\\', std::size_t(close - p)));
        const char* const run = slash ? slash : close;
        std::memcpy(w, p, std::size_t(run - p));
        w += run - p;
        p = run;
        if (!slash)
            break;
        const char letter = p[1];
        if (letter == 'u') {
            char16_t unit = 0;
            readHex4(p + 2, unit);
            if (isHighSurrogate(unit)) {
                char16_t low = 0;
                readHex4(p + 8, low);
                put(0x10000 + (char32_t(unit - 0xD800) << 10) + char32_t(low - 0xDC00));
                p += 12;
            } else {
                put(unit);
                p += 6;
            }
            continue;
        }
        switch (letter) {
        case 'b':
            *w++ = '\b';
            break;
        case 'f':
            *w++ = '\f';
            break;
        case 'n':
            *w++ = '\n';
            break;
        case 'r':
            *w++ = '\r';
            break;
        case 't':
            *w++ = '\t';
            break;
        default: // the quote, the backslash and the slash stand for themselves
            *w++ = letter;
            break;
        }
        p += 2;
    }
    bytes.truncate(w - bytes.data());
    // As `value` does: a byte order mark at the start is left to the map's conversion.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    at_ = after;
    return true;
}

bool FlatObjectReader::finished() {
    skipWhitespace();
    return at_ == end_;
}

void FlatObjectReader::skipWhitespace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
        ++at_;
}

bool FlatObjectReader::literal(std::string_view word) {
    if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
        return false;
    at_ += word.size();
    return true;
}

bool FlatObjectReader::integer(FlatValue& value) {
    // JSON's grammar: an optional minus, then 0 or digits without a leading zero. A fraction or
    // an exponent makes a real, and an integer beyond the signed 64 bits a record field holds
    // reads as unsigned or as a real: the parser decides all of those.
    constexpr std::uint64_t negativeLimit = std::uint64_t(1) << 63;
    const char* p = at_;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == end_ || *p < '0' || *p > '9')
        return false;
    std::uint64_t magnitude = 0;
    if (*p == '0') {
        ++p;
    } else {
        for (; p != end_ && *p >= '0' && *p <= '9'; ++p) {
            const auto digit = std::uint64_t(*p - '0');
            if (magnitude > (negativeLimit - digit) / 10)
                return false;
            magnitude = magnitude * 10 + digit;
        }
    }
    if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9')))
        return false;
    if (!negative && magnitude == negativeLimit)
        return false;
    value.kind = FlatValue::Kind::integer;
    value.integer = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    at_ = p;
    return true;
}

} // namespace json_text
