#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// A record could not be written because a field that has no default was never given.
struct JsonError {
    QString typeName;
    QString field;
    QString message() const {
        return typeName + QStringLiteral(".") + field + QStringLiteral(" has no value");
    }
};

// What a record writer gives: the map with every key in the record's order (a missing required
// field appears as null) and, when a required field was missing, the error to report. Callers
// that store or send the map check ok() first.
struct JsonResult {
    Json json = Json::object();
    std::optional<JsonError> error;

    bool ok() const { return !error.has_value(); }
};

// Type name -> reader of that record. Filled once, in a fixed order, and never changed.
class JsonConvertClassCollection {
public:
    using Reader = std::function<std::any(const Json&)>;

    JsonConvertClassCollection();

    bool containsKey(const QString& typeName) const;
    // The reader registered under the name, or an empty function.
    Reader operator[](const QString& typeName) const;
    // The registered names in registration order.
    QStringList keys() const;

private:
    QList<std::pair<QString, Reader>> entries_;
};

// The one converter every record reader goes through. It turns loosely typed values (numbers as
// text, booleans as 0/1, nested maps) into a field's type; a value it cannot convert gives
// nothing, never an error to the caller. Conversions that fail for a reason worth knowing print
// one line starting with "asT<" (which the print hook also puts into the day's log file).
class JsonConvert {
public:
    const JsonConvertClassCollection& convertFuncMap() const { return registry_; }

    // The value as T, or nothing when it is null or cannot be converted. T is QString, qint64,
    // bool or a registered record type (one with a static `typeName`).
    template <typename T>
    std::optional<T> convert(const Json& value) const;

    // Reads a map into the record registered under typeName; nothing (with a log line) when the
    // name is not registered or the value is not a map.
    std::optional<std::any> convertByName(const QString& typeName, const Json& value) const;

    // The text form of any JSON value: texts as they are, integers in decimal, reals the way the
    // server's own clients print them ("12.0", "12.7"), booleans as "true"/"false".
    static QString textOf(const Json& value);

private:
    JsonConvertClassCollection registry_;
};

JsonConvert& jsonConvert();

template <>
std::optional<QString> JsonConvert::convert<QString>(const Json& value) const;
template <>
std::optional<qint64> JsonConvert::convert<qint64>(const Json& value) const;
template <>
std::optional<bool> JsonConvert::convert<bool>(const Json& value) const;

template <typename T>
std::optional<T> JsonConvert::convert(const Json& value) const {
    static_assert(
        requires { T::typeName; }, "JsonConvert converts texts, integers, booleans and records only");
    if (value.is_null())
        return std::nullopt;
    std::optional<std::any> record = convertByName(QString::fromLatin1(T::typeName), value);
    if (!record)
        return std::nullopt;
    if (T* typed = std::any_cast<T>(&*record))
        return std::move(*typed);
    return std::nullopt;
}
