#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

// Addresses and secrets of the services the program talks to. None of them is built in: each is
// read from the environment (QUILL_API_BASE_URL, QUILL_SIGN_KEY, QUILL_WEB_HOST, QUILL_IMAGE_HOST,
// and whatever later services add) so that no key ever lands in the repository. Without them the
// program stays fully usable offline and every online action reports its failure.
//
// Tests and the fake server put values in with setValue; a value set there wins over the
// environment until it is cleared.
class ServiceConfig {
public:
    // The address every endpoint path is appended to, without a trailing "/". Empty when unset or
    // when it would send the bearer token in the clear (see isAcceptableBaseUrl).
    static QString apiBaseUrl();
    // The key mixed into request signatures.
    static QString signKey();
    // The maker's web site host (third-party login pages) and the image host (covers, avatars).
    static QString webHost();
    static QString imageHost();

    // Any configuration value by its environment name ("QUILL_...").
    static QString value(const QString& name);
    static void setValue(const QString& name, const QString& value);
    static void clearValue(const QString& name);
    static void clearAll();

    // https everywhere; plain http only to this machine (the fake server), because the bearer token
    // travels in the Authorization header.
    static bool isAcceptableBaseUrl(const QUrl& url);

    static inline const QString apiBaseUrlName = QStringLiteral("QUILL_API_BASE_URL");
    static inline const QString signKeyName = QStringLiteral("QUILL_SIGN_KEY");
    static inline const QString webHostName = QStringLiteral("QUILL_WEB_HOST");
    static inline const QString imageHostName = QStringLiteral("QUILL_IMAGE_HOST");

private:
    static QHash<QString, QString>& overrides();
};
