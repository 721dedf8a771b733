#pragma once

#include "account/third_auth_util.h"

#include <QStringList>
#include <QUrlQuery>

// What the QQ and WeChat login tests share: the recorded result of a flow and the reading of the
// queries the fake OAuth services received.
namespace quill_test {

struct OAuthResult {
    int calls = 0;
    bool success = false;
    QString openId;
    QString unionId;
};

inline ThirdAuthCallback recorder(OAuthResult& result) {
    return [&result](bool success, const QString& openId, const QString& unionId) {
        ++result.calls;
        result.success = success;
        result.openId = openId;
        result.unionId = unionId;
    };
}

inline QStringList queryKeys(const QUrlQuery& query) {
    QStringList out;
    for (const auto& [key, value] : query.queryItems())
        out << key;
    return out;
}

inline QString queryValue(const QUrlQuery& query, const char* key) {
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

} // namespace quill_test
