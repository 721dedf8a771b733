/*
 * Looks up settings by name, first in an in-process table of overrides and then in the
 * environment, on each call, so a change takes effect at the next read. The API base address is
 * also cleaned up and checked before it is handed out; the other settings are returned as found.
 */
#include "config/service_config.h"

#include "base/log_util.h"

#include <QHostAddress>

QHash<QString, QString>& ServiceConfig::overrides() {
    static QHash<QString, QString> values;
    return values;
}

// An override is returned exactly as set, and even an empty one hides the environment. Only
// environment text is trimmed; an unset variable gives an empty string.
QString ServiceConfig::value(const QString& name) {
    const auto it = overrides().constFind(name);
    if (it != overrides().constEnd())
        return *it;
    return qEnvironmentVariable(name.toUtf8().constData()).trimmed();
}

void ServiceConfig::setValue(const QString& name, const QString& value) {
    overrides().insert(name, value);
}

void ServiceConfig::clearValue(const QString& name) {
    overrides().remove(name);
}

void ServiceConfig::clearAll() {
    overrides().clear();
}

bool ServiceConfig::isAcceptableBaseUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    // Parses numeric addresses only and looks no name up, so any host name other than localhost
    // gives a null address and is refused over http.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString ServiceConfig::apiBaseUrl() {
    QString base = value(apiBaseUrlName);
    // Endpoint paths begin with "/", so every trailing slash goes, not just one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return {};
    if (!isAcceptableBaseUrl(QUrl(base))) {
        // Remembers the last refused value, so repeated calls log it once; a different bad value
        // is logged again.
        static QString warned;
        if (warned != base) {
            warned = base;
            LogUtil::w(QStringLiteral("%1 must be an https address (http only to this machine); server calls "
                                      "stay off")
                           .arg(apiBaseUrlName));
        }
        return {};
    }
    return base;
}

QString ServiceConfig::signKey() {
    return value(signKeyName);
}

QString ServiceConfig::webHost() {
    return value(webHostName);
}

QString ServiceConfig::imageHost() {
    return value(imageHostName);
}
