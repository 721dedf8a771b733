#pragma once

// The field-descriptor machinery behind every record's fromJson/toJson. Only the records' .cpp
// files include this header; each lists its fields once, in JSON key order:
//
//     const FieldDesc<GroupEntity> fields[] = {field<&GroupEntity::id>("id"), ...};
//
// The kind of a field follows from its C++ type: a plain value is defaulted, std::optional is
// nullable (written as null when empty) and Required has no default (the writer reports it).

#include "entity/json_convert.h"
#include "entity/required.h"

#include <cstddef>
#include <iterator>
#include <optional>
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
    return {key, [](R& record, const Json& value) { readValue(record.*Member, value); },
            [](const R& record, Json& slot) { return writeValue(record.*Member, slot); }};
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

} // namespace entity_fields
