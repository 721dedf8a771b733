/*
 * Holds off the screensaver through a D-Bus inhibit and keeps the process-wide lock. setEnabled()
 * asks the service over the session bus; the cookie from a granted Inhibit is kept until UnInhibit
 * hands it back, and held_ records which of the two came last.
 */
#include "platform/wake_lock.h"

#include "base/log_util.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {
WakeLock* installed = nullptr;

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

WakeLock& WakeLock::instance() {
    static LinuxWakeLock platform;
    return installed ? *installed : platform;
}

void WakeLock::install(WakeLock* lock) {
    installed = lock;
}

LinuxWakeLock::LinuxWakeLock() = default;

LinuxWakeLock::~LinuxWakeLock() {
    // The session bus drops the inhibit with our connection; nothing to release by hand at exit.
}

void LinuxWakeLock::setEnabled(bool enabled) {
    // held_ turns true only once the service has granted the inhibit, so after a failed attempt a
    // later setEnabled(true) tries again.
    if (enabled == isEnabled())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LogUtil::i(QStringLiteral("屏幕常亮: 没有会话总线"));
        return;
    }
    QDBusInterface screenSaver(kService, kPath, kService, bus);
    if (!screenSaver.isValid()) {
        LogUtil::i(QStringLiteral("屏幕常亮: 没有屏保服务"));
        return;
    }
    if (enabled) {
        QDBusReply<unsigned> reply = screenSaver.call(
            QStringLiteral("Inhibit"), QCoreApplication::applicationName(), QStringLiteral("writing"));
        if (!reply.isValid()) {
            LogUtil::w(QStringLiteral("屏幕常亮失败: ") + reply.error().message());
            return;
        }
        // The service matches an UnInhibit to its inhibit by this number.
        cookie_ = reply.value();
        held_ = true;
    } else {
        screenSaver.call(QStringLiteral("UnInhibit"), cookie_);
        cookie_ = 0;
        held_ = false;
    }
}
