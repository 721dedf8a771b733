#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Debug lines of server calls never carry credentials: passwords, SMS codes, tokens and the
// third-party account ids that log a user in are replaced by a mask wherever they sit in a body,
// a query or a reply, and the token that a login reply carries as its data is masked too.
class HttpLogMask {
public:
    static inline const QString mask = QStringLiteral("******");

    static bool isSecretKey(const std::string& key);
    // The value with every secret masked, as compact JSON text.
    static QString maskedText(const nlohmann::ordered_json& value);
    // A reply text of `url`: the login replies' data (the token) is masked as well.
    static QString maskedReply(const nlohmann::ordered_json& value, const QString& url);
};
