/*
 * Converts parsed JSON to the reply envelope and the page record, and back. The envelope is read
 * forgivingly: an unusable status leaves the default and no error is reported. The page is read
 * strictly: the first value of the wrong kind ends the read with a reason, and no half-filled page
 * is returned.
 */
#include "data/http/response_entity.h"

#include "entity/json_field.h"

#include "data/http/http_sign.h"

#include <cmath>
#include <limits>

namespace {
using json = nlohmann::ordered_json;

std::optional<qint64> truncatedReal(double value) {
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

// The lenient integer of the records: whole numbers, reals truncated toward zero, and both given
// as text.
std::optional<qint64> lenientInt(const json& value) {
    if (value.is_number_integer()) {
        // is_number_integer also holds for unsigned values, and 9223372036854775808 would turn
        // negative in the conversion below.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.get<qint64>();
    }
    if (value.is_number_float())
        return truncatedReal(value.get<double>());
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    bool ok = false;
    // Whole numbers are tried first because a double would round "9007199254740993" to ...992.
    // "12.7" fails here and becomes 12 through the real path.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    return ok ? truncatedReal(real) : std::nullopt;
}
} // namespace

ResponseEntity ResponseEntity::fromJson(const json& map) {
    ResponseEntity entity;
    if (!map.is_object())
        return entity;
    if (const auto it = map.find("status"); it != map.end()) {
        if (const auto status = lenientInt(*it))
            entity.status = *status;
    }
    if (const auto it = map.find("message"); it != map.end() && !it->is_null())
        entity.message = HttpSign::valueText(*it);
    // A present null is stored as a JSON null, distinct from an absent key; toJson writes null for
    // both.
    if (const auto it = map.find("data"); it != map.end())
        entity.data = *it;
    return entity;
}

json ResponseEntity::toJson() const {
    json out = json::object();
    out["status"] = status;
    out["message"] = message.toStdString();
    out["data"] = data.value_or(json());
    return out;
}

QString ResponseEntity::toString() const {
    // The two-argument arg() fills both places at once, so a "%3" inside the message is not
    // replaced by the data.
    return QStringLiteral("ResponseEntity{status: %1, message: %2, data: %3}")
        .arg(status)
        .arg(message, data ? jsonDumpText(*data) : QStringLiteral("null"));
}

std::optional<PageEntity> PageEntity::fromJson(const json& map, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<PageEntity> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!map.is_object())
        return fail(QStringLiteral("page data is not an object"));
    PageEntity page;
    // Pairs each key with the member of the local page that the loop writes to.
    const std::pair<const char*, qint64*> integers[] = {{"currentPage", &page.currentPage},
                                                        {"pageSize", &page.pageSize},
                                                        {"totalPage", &page.totalPage},
                                                        {"totalCount", &page.totalCount}};
    for (const auto& [key, field] : integers) {
        const auto it = map.find(key);
        // A missing or null key keeps the member's default, so currentPage stays 1.
        if (it == map.end() || it->is_null())
            continue;
        // No leniency here: 2.0 and "2" are both refused.
        if (!it->is_number_integer())
            return fail(QStringLiteral("page key %1 is not an integer").arg(QLatin1String(key)));
        *field = it->get<qint64>();
    }
    if (const auto it = map.find("list"); it != map.end() && !it->is_null()) {
        if (!it->is_array())
            return fail(QStringLiteral("page key list is not a list"));
        page.list = *it;
    }
    return page;
}

json PageEntity::toJson() const {
    json out = json::object();
    out["currentPage"] = currentPage;
    out["pageSize"] = pageSize;
    out["totalPage"] = totalPage;
    out["list"] = list;
    out["totalCount"] = totalCount;
    return out;
}
