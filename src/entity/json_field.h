#pragma once

#include <QString>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Reading single fields of JSON maps and printing JSON for messages. Header-only, so that the
// login browser, which links no library of the studio, reads its messages the same way.

// How jsonTextField reads an integer: as no text, or as its decimal form.
enum class JsonIntegers { refused, asText };

// The text under `key` of a map: nothing when `object` is no map, the key is missing or its value
// is no text (with JsonIntegers::asText, an integer gives its decimal form).
inline std::optional<QString> jsonTextField(const nlohmann::ordered_json& object, const char* key,
                                            JsonIntegers integers = JsonIntegers::refused) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string&>());
    if (integers == JsonIntegers::asText && it->is_number_integer())
        return QString::fromStdString(it->dump());
    return std::nullopt;
}

// The compact JSON text of a value for messages and logs; invalid UTF-8 becomes U+FFFD.
inline QString jsonDumpText(const nlohmann::ordered_json& value) {
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
