/*
 * Links and unlinks QQ and WeChat for the current user. A tap enters at onClickBind, which
 * branches on the session's user record: a bound row goes through askUnbind to unbindThird, an
 * unbound one through ThirdLoginFlow to bindThird. Both build a JSON body and hand it to change,
 * which sends it, waits for the refreshed record and then emits changed. The bound state is read
 * from Account at each call, so a view can simply redraw on that signal.
 */
#include "pages/main/logics/edit_account_logic.h"

#include "account/account.h"
#include "base/async.h"
#include "data/http/api.h"
#include "pages/main/logics/account_flow_presenter.h"
#include "pages/main/logics/content_request.h"
#include "pages/main/logics/third_login_flow.h"

#include <QPointer>

EditAccountLogic::EditAccountLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent)
    : QObject(parent)
    , presenter_(std::move(presenter)) {}

QCoro::Task<> EditAccountLogic::refreshOnOpen() {
    // The dialog may be destroyed while the request is pending; the QPointer then turns null and
    // the signal is skipped.
    QPointer<EditAccountLogic> self(this);
    auto refresh = Account::_getInstance().updateUserInfo();
    co_await std::move(refresh);
    if (self)
        Q_EMIT self->changed();
}

void EditAccountLogic::setWebviewAvailable(bool available) {
    webviewAvailable_ = available;
    Q_EMIT changed();
}

// No user and an unset openQQ both read as not bound.
bool EditAccountLogic::isQqBound() {
    const auto& user = Account::_getInstance().user;
    return user && user->openQQ.value_or(false);
}

bool EditAccountLogic::isWechatBound() {
    const auto& user = Account::_getInstance().user;
    return user && user->openWX.value_or(false);
}

QString EditAccountLogic::authName(const QString& authType) {
    if (authType == QLatin1String("1"))
        return QStringLiteral("QQ");
    if (authType == QLatin1String("2"))
        return QStringLiteral("微信");
    if (authType == QLatin1String("3"))
        return QStringLiteral("微博");
    if (authType == QLatin1String("4"))
        return QStringLiteral("苹果");
    return {};
}

// An unknown type just leaves the name out: "2" asks 是否解除微信绑定，解除后可重新绑定, while "9" asks
// 是否解除绑定，解除后可重新绑定.
QString EditAccountLogic::unbindQuestion(const QString& authType) {
    return QStringLiteral("是否解除") + authName(authType) + QStringLiteral("绑定，解除后可重新绑定");
}

void EditAccountLogic::onClickBind(bool qq) {
    const QString authType = ThirdLoginFlow::authType(qq);
    // The bound case comes before the web-view check: unlinking is a plain request and needs no
    // runtime.
    if (qq ? isQqBound() : isWechatBound()) {
        QPointer<EditAccountLogic> self(this);
        if (askUnbind)
            askUnbind(authType, [self, authType] {
                // The confirm runs whenever the user answers, possibly after this object is gone.
                if (self)
                    fireAndForget(self->unbindThird(authType), QStringLiteral("解除绑定"));
            });
        return;
    }
    if (!webviewAvailable_) {
        presenter_->showWebviewMissing(qq ? ThirdLoginFlow::webviewStillMissingText
                                          : ThirdLoginFlow::webviewMissingText);
        return;
    }
    ThirdLoginFlow::start(qq, this, [this, authType](const QString& openId, const QString& unionId) {
        fireAndForget(bindThird(authType, openId, unionId), QStringLiteral("绑定"));
    });
}

QCoro::Task<bool> EditAccountLogic::bindThird(QString authType, QString openId, QString unionId) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["authType"] = authType.toStdString();
    body["openId"] = openId.toStdString();
    body["unionId"] = unionId.toStdString();
    // Not a coroutine itself: the body moves into change, and the caller gets that task.
    return change(API::userBindThird, std::move(body));
}

QCoro::Task<bool> EditAccountLogic::unbindThird(QString authType) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["authType"] = authType.toStdString();
    return change(API::userUnbindThird, std::move(body));
}

QCoro::Task<bool> EditAccountLogic::change(const API& api, nlohmann::ordered_json body) {
    QPointer<EditAccountLogic> self(this);
    // The refresh also runs when the dialog closed meanwhile: it ends the loading layer.
    auto change = changeUserThenRefresh(api, std::move(body));
    if (!co_await std::move(change))
        co_return false;
    if (self)
        Q_EMIT self->changed();
    // True even when the dialog is gone, since the change itself succeeded.
    co_return true;
}
