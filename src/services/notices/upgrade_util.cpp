/*
 * Fetches the server's version record for this client type, compares it with the running version
 * as plain numbers, and then lets upgradeType and isManual decide whether the caller gets it.
 */
#include "services/notices/upgrade_util.h"

#include "appearance/hud_util.h"
#include "base/log_util.h"
#include "data/http/http.h"
#include "platform/package_util.h"
#include "platform/platform_util.h"

// "1.2.3" becomes 123, while "1.2.3-beta" and an empty text give 0.
qint64 UpgradeUtil::versionNumber(const QString& version) {
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 number = digits.trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

// Windows 7 is tested at run time and first, because the compile-time branch below would answer 4
// for it.
int UpgradeUtil::clientType() {
    if (PlatformUtil::isWindows7)
        return 5;
#if defined(Q_OS_WIN)
    return 4;
#else
    return 3;
#endif
}

QCoro::Task<std::optional<VersionUpgradeEntity>> UpgradeUtil::checkVersionUpgrade(bool isManual) {
    HttpRequestArgs args;
    args.queryParameters = nlohmann::ordered_json{{"clientType", clientType()}};
    const ResponseEntity reply =
        co_await Http::_getInstance().request(API::getVersionUpgrade, std::move(args));
    // A check nobody asked for stays quiet when the server cannot be reached; a manual one goes on
    // to the toast below.
    if (!isManual && reply.isUnreachable()) {
        LogUtil::i(QStringLiteral("版本检查未完成: ") + reply.message);
        co_return std::nullopt;
    }
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return std::nullopt;
    }
    if (!reply.data || !reply.data->is_object())
        co_return std::nullopt;
    const VersionUpgradeEntity entity = VersionUpgradeEntity::fromJson(*reply.data);
    const QString serverVersion = entity.version.value_or(QString());
    const QString localVersion =
        PackageUtil::instance().isInitialized() ? PackageUtil::instance().version() : QString();
    LogUtil::d(QStringLiteral("serverVersion=") + serverVersion + QStringLiteral(", localVersion=") +
               localVersion);
    // A missing server version reads as 0 and is never offered. An uninitialised package also
    // makes the local side 0, so any positive server version counts as newer.
    if (versionNumber(localVersion) >= versionNumber(serverVersion)) {
        LogUtil::d(QStringLiteral("无需版本更新"));
        if (isManual)
            HUDUtil::showToast(QStringLiteral("当前已是最新版本"));
        co_return std::nullopt;
    }
    // Type 1 is held back from automatic checks and returned only to a manual one; a missing type
    // reads as 0 and is offered.
    if (entity.upgradeType.value_or(0) != 1 || isManual)
        co_return entity;
    LogUtil::d(QStringLiteral("有新版本，但需要手动检查更新"));
    co_return std::nullopt;
}
