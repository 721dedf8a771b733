#include "base/address_mask.h"

#include <QRegularExpression>

namespace {
// Cut as text, not through QUrl: an address QUrl would refuse must not come through whole either.
QString cutAddress(QString found) {
    const qsizetype tail = found.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (tail >= 0)
        found.truncate(tail);
    const qsizetype host = found.indexOf(QLatin1String("://")) + 3;
    qsizetype path = found.indexOf(QLatin1Char('/'), host);
    if (path < 0)
        path = found.size();
    const qsizetype at = found.lastIndexOf(QLatin1Char('@'), path - 1);
    if (at >= host)
        found.remove(host, at + 1 - host);
    return found;
}
} // namespace

QString AddressMask::address(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString AddressMask::withoutQueries(const QString& text) {
    // Anything that starts like an address runs to the next blank or quote.
    static const QRegularExpression addressLike(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]*)"));
    QString out;
    qsizetype done = 0;
    auto it = addressLike.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        out += cutAddress(m.captured());
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out;
}
