#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Where the login token rests between runs: the operating system's keyring when one answers, else
// the settings store (key "token"), whose file only the user can read. A keyring that does not
// answer within a few seconds counts as absent for the rest of the run, so a headless machine never
// waits on it twice. The token never reaches a log line.
class TokenStore {
public:
    static QCoro::Task<QString> read();
    static QCoro::Task<void> write(const QString& token);
    static QCoro::Task<void> remove();

    // Tests and headless runs keep the keyring out of it.
    static void setKeyringEnabled(bool enabled);
    static bool keyringEnabled();

    static inline const QString settingsKey = QStringLiteral("token");
    static inline const QString keyringService = QStringLiteral("Quill");
    static inline const QString keyringKey = QStringLiteral("token");
};
