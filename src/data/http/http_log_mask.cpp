/*
 * Makes log text from JSON by copying the value, overwriting secret members in the copy and
 * dumping it. Both public text methods share the recursive maskInPlace(), which asks isSecretKey()
 * about each member it visits; maskedReply() adds one rule that depends on the address.
 */
#include "data/http/http_log_mask.h"

#include "entity/json_field.h"

#include <QStringList>

namespace {
using json = nlohmann::ordered_json;

void maskInPlace(json& value, int depth) {
    if (depth > 64)
        return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret member is replaced whole, even if it is an object or array. Null stays, so
            // the log shows that no value was given.
            if (HttpLogMask::isSecretKey(it.key()) && !it.value().is_null())
                it.value() = HttpLogMask::mask.toStdString();
            else
                maskInPlace(it.value(), depth + 1);
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            maskInPlace(item, depth + 1);
    }
}

} // namespace

bool HttpLogMask::isSecretKey(const std::string& key) {
    static const QStringList secrets = {
        QStringLiteral("password"),      QStringLiteral("newpassword"), QStringLiteral("oldpassword"),
        QStringLiteral("pwd"),           QStringLiteral("code"),        QStringLiteral("smscode"),
        QStringLiteral("token"),         QStringLiteral("accesstoken"), QStringLiteral("refreshtoken"),
        QStringLiteral("authorization"), QStringLiteral("openid"),      QStringLiteral("unionid"),
        QStringLiteral("secret"),
    };
    // The whole name is compared in lower case, so "accessToken" matches "accesstoken". New
    // entries must be written in lower case.
    return secrets.contains(QString::fromStdString(key).toLower());
}

QString HttpLogMask::maskedText(const json& value) {
    json copy = value;
    maskInPlace(copy, 0);
    return jsonDumpText(copy);
}

QString HttpLogMask::maskedReply(const json& value, const QString& url) {
    json copy = value;
    maskInPlace(copy, 0);
    // Login and mobile-binding replies hand the bearer token over as their data.
    const bool carriesToken = url.contains(QLatin1String("/app/auth/"));
    if (carriesToken && copy.is_object()) {
        // Only a string is replaced here; an object under "data" keeps its other members for the
        // log.
        if (auto it = copy.find("data"); it != copy.end() && it->is_string())
            *it = mask.toStdString();
    }
    return jsonDumpText(copy);
}
