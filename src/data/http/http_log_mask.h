#pragma once

#include <QString>
#include <QUrl>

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

    // An address as a log line shows it: scheme, host, port and path. The query, the fragment and
    // any user name or password stay out: an OAuth exchange or a signed picture address carries its
    // secrets there.
    static QString address(const QUrl& url);
    // A failure text with every address in it cut to the form above. QNetworkReply::errorString()
    // quotes the whole request address ("Error transferring https://…?client_secret=… - …").
    static QString withoutQueries(const QString& text);
};
