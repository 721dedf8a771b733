#pragma once

#include <QString>
#include <QUrl>

class OverlayHost;

// "作家交流群": the QQ group (copy its number, open its join page) and the WeChat group (an
// article). No request; a link that cannot be opened does nothing.
struct QQGroupDialog {
    quint64 show(OverlayHost& host) const;

    // The group's values come from the configuration (QUILL_QQ_GROUP_NUMBER, QUILL_QQ_GROUP_KEY,
    // QUILL_QQ_GROUP_AUTH_KEY, QUILL_WECHAT_GROUP_URL).
    static QString groupNumber();
    // QQ's join page with k, jump_from=webapi and authKey, in that order.
    static QUrl joinUrl(const QString& key, const QString& authKey);
    static QUrl joinUrl();
    static QUrl wechatUrl();

    static void copyGroupNumber();
    static inline const QString copied = QStringLiteral("拷贝成功");
    // Without a configured group number there is nothing to copy.
    static inline const QString unavailable = QStringLiteral("交流群暂不可用");
};
