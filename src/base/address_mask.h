#pragma once

#include <QString>
#include <QUrl>

// Addresses in log lines and failure texts, without what they may carry in secret.
class AddressMask {
public:
    // An address as a log line shows it: scheme, host, port and path. The query, the fragment and
    // any user name or password stay out: an OAuth exchange or a signed picture address carries its
    // secrets there.
    static QString address(const QUrl& url);
    // A failure text with every address in it cut to the form above. QNetworkReply::errorString()
    // quotes the whole request address ("Error transferring https://…?client_secret=… - …").
    static QString withoutQueries(const QString& text);
};
