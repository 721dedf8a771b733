/*
 * Redirects the process's home, temporary and XDG folders into one temporary directory, which
 * prepareEnvironment fills and sandboxRoot reports.
 */
#include "support/test_env.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace quill_test {

namespace {
QTemporaryDir& sandbox() {
    // Built on first use, while QDir::tempPath() still gives the outer temporary folder; later
    // calls return the same directory, even after TMPDIR has moved inside it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quill-test-XXXXXX"));
    return dir;
}
} // namespace

QString sandboxRoot() {
    return sandbox().path();
}

void prepareEnvironment() {
    const QString root = sandbox().path();
    const auto setDir = [&](const char* var, const QString& sub) {
        const QString path = root + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        qputenv(var, path.toUtf8());
    };
    setDir("HOME", QStringLiteral("home"));
    setDir("TMPDIR", QStringLiteral("tmp"));
    setDir("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    setDir("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    setDir("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    // A platform the caller has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace quill_test
