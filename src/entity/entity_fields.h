#pragma once

// The field-descriptor machinery behind every record's fromJson/toJson. Only the records' .cpp
// files include this header; each lists its fields once, in JSON key order:
//
//     const FieldDesc<GroupEntity> fields[] = {field<&GroupEntity::id>("id"), ...};
//
// The kind of a field follows from its C++ type: a plain value is defaulted, std::optional is
// nullable (written as null when empty) and Required has no default (the writer reports it).
//
// Beside the map forms, every record can be written to and read from its JSON text directly
// (writeRecordText, readRecordText): the text is the map's dump() byte for byte, and a text reads
// into the record the map parsed from it would give.

#include "entity/json_convert.h"
#include "entity/json_text.h"
#include "entity/required.h"

#include <bitset>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace entity_fields {

template <typename F>
struct ValueOf {
    using type = F;
};
template <typename T>
struct ValueOf<Required<T>> {
    using type = T;
};
template <typename T>
struct ValueOf<std::optional<T>> {
    using type = T;
};

template <typename M>
struct MemberOf;
template <typename R, typename F>
struct MemberOf<F R::*> {
    using Record = R;
    using Field = F;
};

template <typename R>
struct FieldDesc {
    const char* key;
    void (*read)(R& record, const Json& value);
    // Fills `slot`; false when a field without a default was never given.
    bool (*write)(const R& record, Json& slot);
    // The text forms of the two: a JSON string value (as UTF-8) read as `read` reads it, and the
    // field's value appended to `out` as the dump of `slot` would be.
    void (*readString)(R& record, const std::string& value);
    bool (*writeText)(const R& record, std::string& out);
    // A text field takes a decoded text as it is (what reading its string value gives); null for
    // the fields of other kinds.
    void (*takeText)(R& record, QString&& value);
    // At least the bytes `writeText` appends for a text without escapes or a number (a guess for
    // a nested record): what the record's text is reserved from.
    std::size_t (*textSize)(const R& record);
};

// Every field, of every kind, is read the same way: a value that converts replaces the field,
// anything else (absent, null, unconvertible) leaves what the field held.
template <typename F>
void readValue(F& field, const Json& value) {
    if (auto converted = jsonConvert().convert<typename ValueOf<F>::type>(value))
        field = std::move(*converted);
}

inline bool writeScalar(const QString& value, Json& slot) {
    slot = value.toStdString();
    return true;
}
inline bool writeScalar(qint64 value, Json& slot) {
    slot = std::int64_t(value);
    return true;
}
inline bool writeScalar(bool value, Json& slot) {
    slot = value;
    return true;
}
template <typename T>
requires requires {
    T::typeName;
}
bool writeScalar(const T& record, Json& slot) {
    JsonResult nested = record.toJson();
    slot = std::move(nested.json);
    return nested.ok();
}

// A text field takes a string value as it is, which is what converting it would give.
template <typename F>
void readStringValue(F& field, const std::string& value) {
    if constexpr (std::is_same_v<typename ValueOf<F>::type, QString>)
        field = QString::fromUtf8(value.data(), qsizetype(value.size()));
    else
        readValue(field, Json(value));
}

inline bool writeScalarText(const QString& value, std::string& out) {
    json_text::appendString(out, value);
    return true;
}
inline bool writeScalarText(qint64 value, std::string& out) {
    json_text::appendInteger(out, value);
    return true;
}
inline bool writeScalarText(bool value, std::string& out) {
    json_text::appendBool(out, value);
    return true;
}
template <typename T>
requires requires {
    T::typeName;
}
bool writeScalarText(const T& record, std::string& out) {
    const JsonResult nested = record.toJson();
    out += nested.json.dump();
    return nested.ok();
}

inline std::size_t scalarTextSize(const QString& value) {
    return 3 * std::size_t(value.size()) + 2;
}
template <typename T>
std::size_t scalarTextSize(const T&) {
    return 20;
}
template <typename F>
std::size_t valueTextSize(const F& field) {
    return scalarTextSize(field);
}
template <typename T>
std::size_t valueTextSize(const Required<T>& field) {
    return scalarTextSize(field.value());
}
template <typename T>
std::size_t valueTextSize(const std::optional<T>& field) {
    return field ? scalarTextSize(*field) : 4;
}

template <auto Member>
auto textTaker() {
    using R = typename MemberOf<decltype(Member)>::Record;
    using F = typename MemberOf<decltype(Member)>::Field;
    if constexpr (std::is_same_v<typename ValueOf<F>::type, QString>)
        return +[](R& record, QString&& value) { record.*Member = std::move(value); };
    else
        return static_cast<void (*)(R&, QString &&)>(nullptr);
}

template <typename F>
bool writeValueText(const F& field, std::string& out) {
    return writeScalarText(field, out);
}
template <typename T>
bool writeValueText(const Required<T>& field, std::string& out) {
    if (!field.isSet()) {
        json_text::appendNull(out);
        return false;
    }
    return writeScalarText(field.value(), out);
}
template <typename T>
bool writeValueText(const std::optional<T>& field, std::string& out) {
    if (!field) {
        json_text::appendNull(out);
        return true;
    }
    return writeScalarText(*field, out);
}

template <typename F>
bool writeValue(const F& field, Json& slot) {
    return writeScalar(field, slot);
}
template <typename T>
bool writeValue(const Required<T>& field, Json& slot) {
    if (!field.isSet()) {
        slot = nullptr;
        return false;
    }
    return writeScalar(field.value(), slot);
}
template <typename T>
bool writeValue(const std::optional<T>& field, Json& slot) {
    if (!field) {
        slot = nullptr;
        return true;
    }
    return writeScalar(*field, slot);
}

template <auto Member>
FieldDesc<typename MemberOf<decltype(Member)>::Record> field(const char* key) {
    using R = typename MemberOf<decltype(Member)>::Record;
    return {key,
            [](R& record, const Json& value) { readValue(record.*Member, value); },
            [](const R& record, Json& slot) { return writeValue(record.*Member, slot); },
            [](R& record, const std::string& value) { readStringValue(record.*Member, value); },
            [](const R& record, std::string& out) { return writeValueText(record.*Member, out); },
            textTaker<Member>(),
            [](const R& record) { return valueTextSize(record.*Member); }};
}

template <typename R, std::size_t N>
R readRecord(const FieldDesc<R> (&fields)[N], const Json& map) {
    R record;
    if (!map.is_object())
        return record;
    // Maps written from a record or read from its table hold the keys in the record's order, so
    // the key after the last one found is looked at first.
    auto next = map.begin();
    for (const FieldDesc<R>& f : fields) {
        const auto it = next != map.end() && next.key() == f.key ? next : map.find(f.key);
        if (it != map.end()) {
            f.read(record, *it);
            next = std::next(it);
        }
    }
    return record;
}

template <typename R, std::size_t N>
JsonResult writeRecord(const FieldDesc<R> (&fields)[N], const R& record) {
    JsonResult result;
    for (const FieldDesc<R>& f : fields) {
        if (!f.write(record, result.json[f.key]) && !result.error)
            result.error = JsonError{QString::fromLatin1(R::typeName), QString::fromLatin1(f.key)};
    }
    return result;
}

// The same text as writeRecord(fields, record).json.dump(), written without the map.
template <typename R, std::size_t N>
JsonTextResult writeRecordText(const FieldDesc<R> (&fields)[N], const R& record) {
    JsonTextResult result;
    std::string& out = result.text;
    std::size_t size = 2;
    for (const FieldDesc<R>& f : fields)
        size += std::char_traits<char>::length(f.key) + 4 + f.textSize(record);
    out.reserve(size);
    out += '{';
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            out += ',';
        json_text::appendString(out, std::string_view(fields[i].key));
        out += ':';
        if (!fields[i].writeText(record, out) && !result.error)
            result.error = JsonError{QString::fromLatin1(R::typeName), QString::fromLatin1(fields[i].key)};
    }
    out += '}';
    return result;
}

// Reads a record's text event by event, straight into the record. It gives up (and the caller
// reads the text through the map instead) wherever the map could read otherwise: a top level that
// is no object, a field whose value is an object or an array, a field given twice (the map keeps
// the last value, which may leave the field as it was), and malformed text.
template <typename R, std::size_t N>
class RecordTextReader {
public:
    RecordTextReader(const FieldDesc<R> (&fields)[N], R& record)
        : fields_(fields)
        , record_(record) {}

    bool complete() const { return complete_; }

    bool null() { return scalar(Json()); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool string(std::string& value) {
        if (depth_ != 1)
            return depth_ > 1;
        if (current_)
            current_->readString(record_, value);
        current_ = nullptr;
        return true;
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return open() && depth_ > 1; }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        if (depth_ != 1)
            return true;
        current_ = nullptr;
        std::size_t at = next_ < N && name == fields_[next_].key ? next_ : N;
        for (std::size_t i = 0; at == N && i < N; ++i) {
            if (name == fields_[i].key)
                at = i;
        }
        if (at == N)
            return true;
        if (seen_.test(at))
            return false;
        seen_.set(at);
        current_ = &fields_[at];
        next_ = at + 1;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool scalar(const Json& value) {
        if (depth_ != 1)
            return depth_ > 1;
        if (current_)
            current_->read(record_, value);
        current_ = nullptr;
        return true;
    }
    // A nested value of a field the record has is read through the map; one of an unknown key is
    // skipped.
    bool open() {
        if (depth_ == 1 && current_)
            return false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        if (depth_ == 1)
            current_ = nullptr;
        complete_ = depth_ == 0;
        return true;
    }

    const FieldDesc<R> (&fields_)[N];
    R& record_;
    const FieldDesc<R>* current_ = nullptr;
    std::bitset<N> seen_;
    std::size_t next_ = 0;
    int depth_ = 0;
    bool complete_ = false;
};

// Reads the flat object `in` stands before (the form the writers give) straight into `record`,
// up to its closing brace; false wherever the map could read otherwise or the library's parser
// should decide: a field given twice, a text where a field of another kind is, and everything
// json_text::FlatObjectReader gives up on.
// With `rawKey`, that member's text is handed to `takeRaw` as UTF-8 bytes, never decoded into a
// QString (json_text::FlatObjectReader::utf8Text), and left out of the record.
template <typename R, std::size_t N, typename TakeRaw = std::nullptr_t>
bool readFlatRecord(const FieldDesc<R> (&fields)[N], json_text::FlatObjectReader& in, R& record,
                    std::string_view rawKey = {}, TakeRaw takeRaw = nullptr) {
    if (!in.open())
        return false;
    std::bitset<N> seen;
    std::size_t next = 0;
    std::string_view key;
    QString decoded;
    for (;;) {
        const auto step = in.next(key);
        if (step == json_text::FlatObjectReader::Step::end)
            return true;
        if (step == json_text::FlatObjectReader::Step::giveUp)
            return false;
        std::size_t at = next < N && key == fields[next].key ? next : N;
        for (std::size_t i = 0; at == N && i < N; ++i) {
            if (key == fields[i].key)
                at = i;
        }
        json_text::FlatValue value;
        if (at == N) {
            if (!in.value(value, nullptr))
                return false;
            continue;
        }
        if (seen.test(at))
            return false;
        seen.set(at);
        next = at + 1;
        if constexpr (!std::is_same_v<TakeRaw, std::nullptr_t>) {
            QByteArray bytes;
            if (key == rawKey && in.utf8Text(bytes)) {
                takeRaw(std::move(bytes));
                continue;
            }
        }
        const FieldDesc<R>& f = fields[at];
        if (!in.value(value, f.takeText ? &decoded : nullptr))
            return false;
        switch (value.kind) {
        case json_text::FlatValue::Kind::text:
            if (!f.takeText)
                return false;
            f.takeText(record, std::move(decoded));
            break;
        case json_text::FlatValue::Kind::integer:
            // The parser reads an integer without a sign as unsigned.
            f.read(record, value.integer < 0 ? Json(value.integer) : Json(std::uint64_t(value.integer)));
            break;
        case json_text::FlatValue::Kind::boolean:
            f.read(record, Json(value.boolean));
            break;
        case json_text::FlatValue::Kind::null:
            f.read(record, Json());
            break;
        }
    }
}

// A whole text that is one flat record, as readFlatRecord reads it.
template <typename R, std::size_t N>
bool readFlatRecordText(const FieldDesc<R> (&fields)[N], std::string_view text, R& record) {
    json_text::FlatObjectReader in(text);
    return readFlatRecord(fields, in, record) && in.finished();
}

// What readRecord(fields, Json::parse(text)) gives, and the same parse_error on malformed text.
// A flat text is read by the fast reader; anything else event by event, and what that gives up
// on through the map.
template <typename R, std::size_t N>
R readRecordText(const FieldDesc<R> (&fields)[N], std::string_view text) {
    const char* const begin = text.data();
    const char* const end = text.data() + text.size();
    {
        R record;
        if (readFlatRecordText(fields, text, record))
            return record;
    }
    {
        R record;
        RecordTextReader<R, N> reader(fields, record);
        if (Json::sax_parse(begin, end, &reader) && reader.complete())
            return record;
    }
    return readRecord(fields, Json::parse(begin, end));
}

} // namespace entity_fields
