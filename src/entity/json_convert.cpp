#include "entity/json_convert.h"

#include "entity/entity_registry.h"

#include <QDebug>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Mirrors what a debug print does: the line always reaches the message handler, whatever the
// logger's level, so the print hook puts it into the day's file.
void printFailure(const char* typeName, const QString& failure) {
    qInfo().noquote() << (QStringLiteral("asT<") + QLatin1String(typeName) + QStringLiteral("> ") + failure);
}

// Keeps a hostile value from flooding the log line.
QString shortened(const QString& text) {
    constexpr qsizetype limit = 64;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}

QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // nlohmann prints the shortest form that reads back exactly and keeps ".0" on whole values,
    // which is the form the server's own clients use.
    return QString::fromStdString(Json(value).dump());
}

bool isWholeNumberText(const QString& text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

enum class RealParse { NotANumber, NotFinite, Ok };

// Decimal reals ("12.7", "-3.9", "1e3", ".5") and the texts NaN and Infinity, which read as
// numbers but are no finite value.
RealParse parseReal(const QString& text, double& out) {
    QString body = text;
    if (body.startsWith(u'+'))
        body.remove(0, 1);
    const QString unsignedBody = body.startsWith(u'-') ? body.mid(1) : body;
    if (unsignedBody == QStringLiteral("NaN") || unsignedBody == QStringLiteral("Infinity"))
        return RealParse::NotFinite;
    if (body.isEmpty())
        return RealParse::NotANumber;
    for (QChar c : body) {
        const bool allowed =
            (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
        if (!allowed)
            return RealParse::NotANumber;
    }
    const std::string bytes = body.toStdString();
    const char* end = bytes.data() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.data(), end, out);
    if (ptr != end)
        return RealParse::NotANumber;
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is a number too large to be finite.
        const auto expPos = body.indexOf(u'e', 0, Qt::CaseInsensitive);
        if (expPos >= 0 && body.mid(expPos + 1).startsWith(u'-')) {
            out = 0;
            return RealParse::Ok;
        }
        return RealParse::NotFinite;
    }
    if (ec != std::errc())
        return RealParse::NotANumber;
    return std::isfinite(out) ? RealParse::Ok : RealParse::NotFinite;
}

} // namespace

QString JsonConvert::textOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    default:
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

template <>
std::optional<QString> JsonConvert::convert<QString>(const Json& value) const {
    if (value.is_null())
        return std::nullopt;
    return textOf(value);
}

template <>
std::optional<qint64> JsonConvert::convert<qint64>(const Json& value) const {
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return qint64(value.get<std::uint64_t>());

    const QString text = textOf(value).trimmed();
    if (isWholeNumberText(text)) {
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        // Too many digits for 64 bits: the real-number reading below reports it as out of range.
    }
    double real = 0;
    switch (parseReal(text, real)) {
    case RealParse::NotANumber:
        return std::nullopt;
    case RealParse::NotFinite:
        printFailure("int", QStringLiteral("not a finite number: ") + shortened(text));
        return std::nullopt;
    case RealParse::Ok:
        break;
    }
    const double truncated = std::trunc(real);
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (truncated >= limit || truncated < -limit) {
        printFailure("int", QStringLiteral("out of the 64-bit range: ") + shortened(text));
        return std::nullopt;
    }
    return qint64(truncated);
}

template <>
std::optional<bool> JsonConvert::convert<bool>(const Json& value) const {
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    const QString text = textOf(value);
    if (text == QStringLiteral("0"))
        return false;
    if (text == QStringLiteral("1"))
        return true;
    return text == QStringLiteral("true");
}

std::optional<std::any> JsonConvert::convertByName(const QString& typeName, const Json& value) const {
    if (value.is_null())
        return std::nullopt;
    const std::string name = typeName.toStdString();
    const JsonConvertClassCollection::Reader reader = registry_[typeName];
    if (!reader) {
        printFailure(name.c_str(),
                     typeName + QStringLiteral(" unimplemented,you can try running the app again"));
        return std::nullopt;
    }
    if (!value.is_object()) {
        printFailure(name.c_str(), QStringLiteral("expected a map, got ") + QLatin1String(value.type_name()));
        return std::nullopt;
    }
    return reader(value);
}

JsonConvertClassCollection::JsonConvertClassCollection() {
    registerEntityReaders([this](const char* name, Reader reader) {
        entries_.append({QString::fromLatin1(name), std::move(reader)});
    });
}

bool JsonConvertClassCollection::containsKey(const QString& typeName) const {
    return bool((*this)[typeName]);
}

JsonConvertClassCollection::Reader JsonConvertClassCollection::operator[](const QString& typeName) const {
    for (const auto& [name, reader] : entries_) {
        if (name == typeName)
            return reader;
    }
    return {};
}

QStringList JsonConvertClassCollection::keys() const {
    QStringList names;
    for (const auto& entry : entries_)
        names.append(entry.first);
    return names;
}

JsonConvert& jsonConvert() {
    // Built on first use and never changed afterwards, so readers on any thread may share it.
    static JsonConvert instance;
    return instance;
}
