#pragma once

#include "entity/json_convert.h"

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

} // namespace json_text
