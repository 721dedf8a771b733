/*
 * Starts a QQ or WeChat web login and filters its result for the caller. start() wraps the
 * caller's function in a callback that handles failure and a vanished owner, and run() passes it
 * to an installed runner or to the process's own login.
 */
#include "pages/main/logics/third_login_flow.h"

#include "account/tencent_util.h"
#include "account/wechat_util.h"
#include "appearance/hud_util.h"
#include "base/log_util.h"

#include <QPointer>

namespace {
struct Runners {
    ThirdLoginFlow::Runner qq;
    ThirdLoginFlow::Runner wechat;
};
// A single pair for the whole process, created empty on first use.
Runners& runners() {
    static Runners installed;
    return installed;
}

void run(bool qq, ThirdAuthCallback callback) {
    // An empty function tests false, so each service falls back to its real login on its own.
    const ThirdLoginFlow::Runner& fake = qq ? runners().qq : runners().wechat;
    if (fake)
        fake(std::move(callback));
    else if (qq)
        TencentUtil::instance().qqLogin(std::move(callback));
    else
        WechatUtil::instance().wechatLogin(std::move(callback));
}
} // namespace

void ThirdLoginFlow::setRunners(Runner qq, Runner wechat) {
    runners().qq = std::move(qq);
    runners().wechat = std::move(wechat);
}

void ThirdLoginFlow::start(bool qq, QObject* owner,
                           std::function<void(const QString& openId, const QString& unionId)> onAuthorized) {
    QPointer<QObject> alive(owner);
    run(qq, [alive, qq, onAuthorized = std::move(onAuthorized)](bool success, const QString& openId,
                                                                const QString& unionId) {
        if (!success || openId.isEmpty() || unionId.isEmpty()) {
            HUDUtil::showToast(qq ? qqFailedToast : wechatFailedToast);
            return;
        }
        if (!alive) {
            // The dialog was closed during the flow: nothing is left to use the ids, but the loading
            // layer the exchange showed must not stay over the studio.
            LogUtil::i(QStringLiteral("第三方登录: 对话框已关闭，结果不再使用"));
            HUDUtil::dismiss();
            return;
        }
        // Reached only while the owner exists, so onAuthorized may use the owner it was started
        // for.
        onAuthorized(openId, unionId);
    });
}
