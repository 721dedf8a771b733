#pragma once

#include "entity/json_convert.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a record's text writer gives: the dump() of the map the record's toJson() gives, byte for
// byte, with the same error.
struct JsonTextResult {
    std::string text;
    std::optional<JsonError> error;

    bool ok() const { return !error.has_value(); }
};

// Pieces of a record's JSON text written straight into a buffer, without a document in between.
// Each gives the bytes the library's dump() gives for the same value (no indent, non-ASCII kept,
// control characters as \b \t \n \f \r or \u00xx), so a text built from them equals the dump of
// the record's map.
namespace json_text {

// `value` as a JSON string, its UTF-8 the same as QString::toUtf8() (a lone surrogate becomes the
// replacement that conversion writes).
void appendString(std::string& out, const QString& value);
// UTF-8 bytes as a JSON string; the bytes must be valid UTF-8.
void appendString(std::string& out, std::string_view utf8);
void appendInteger(std::string& out, std::int64_t value);
inline void appendBool(std::string& out, bool value) {
    out += value ? std::string_view("true") : std::string_view("false");
}
inline void appendNull(std::string& out) {
    out += std::string_view("null");
}

// A member value as FlatObjectReader reads it.
struct FlatValue {
    enum class Kind { null, boolean, integer, text };
    Kind kind = Kind::null;
    bool boolean = false;
    // A JSON integer within 64 bits; the library reads one without a sign as unsigned.
    std::int64_t integer = 0;
};

// Reads a flat JSON object (one whose values are texts, integers, true, false or null) the way
// the library's parser reads it, without its token buffer: a text is decoded from UTF-8 straight
// to UTF-16, checked as the parser checks it. Wherever it is not sure to read as the parser does
// (invalid UTF-8, a lone surrogate escape, a key with an escape, a nested value, a real, an
// integer beyond signed 64 bits, a byte order mark before the object or starting a text,
// malformed or trailing text) it gives up: the call returns false and the caller reads the text
// through the library, which decides. It never throws.
class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text)
        : at_(text.data())
        , end_(text.data() + text.size()) {}

    enum class Step { member, end, giveUp };

    // The opening brace.
    bool open();
    // The next member's key (its raw bytes, which hold no escape), or the end of the object.
    Step next(std::string_view& key);
    // The member's value. A text is decoded into `text` when one is given, and only checked
    // otherwise.
    bool value(FlatValue& value, QString* text);
    // The member's value when it is a text, as UTF-8 in `bytes`: the text `value` decodes, in the
    // bytes QString::toUtf8 gives for it, without the text in between. False, with nothing read,
    // for any other value and wherever `value` gives up.
    bool utf8Text(QByteArray& bytes);
    // After the end of the object: nothing but whitespace is left.
    bool finished();
    // The text not read yet: where a reader of a larger text goes on after a value or an object.
    std::string_view rest() const { return std::string_view(at_, std::size_t(end_ - at_)); }

private:
    void skipWhitespace();
    bool literal(std::string_view word);
    bool integer(FlatValue& value);

    const char* at_;
    const char* end_;
    bool first_ = true;
};

} // namespace json_text
