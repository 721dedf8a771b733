#pragma once

#include <QString>
#include <QUrl>

// What the announcement dialogs do with a link the server sent, once the address has been
// accepted: open it in the browser, or, when there is none, put it on the clipboard and say so.
class ServerLink {
public:
    static void openOrCopy(const QUrl& url, const QString& text);

    static inline const QString copiedToast = QStringLiteral("无法打开浏览器，已经拷贝下载地址");
};
