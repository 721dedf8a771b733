/*
 * Runs the steps the account dialogs share as coroutines: asking for an SMS code, sending a
 * request, finishing a login and moving on to another dialog. The controller may be destroyed
 * while a step waits, so code after a wait either checks a QPointer or uses locals only. setView()
 * has to come before any step that uses view_.
 */
#include "pages/main/logics/account_flow_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/timing_util.h"
#include "data/http/api.h"
#include "data/http/http.h"

#include <QPointer>
#include <QRegularExpression>

AccountFlowLogic::AccountFlowLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent)
    : QObject(parent)
    , presenter_(std::move(presenter)) {}

bool AccountFlowLogic::isPhoneNumber(const QString& text) {
    // "(010) 1234-567" passes with 14 characters; "12345678" has the right form but fails the
    // length test with 8. The option widens \s to Unicode white space, while [0-9] still takes
    // ASCII digits only.
    static const QRegularExpression pattern(QStringLiteral(R"(^\+*\(?[0-9]{1,4}\)?[0-9\s\-./]*$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return text.size() >= 9 && text.size() <= 16 && pattern.match(text).hasMatch();
}

QCoro::Task<> AccountFlowLogic::requestCode(QString mobile, int type) {
    if (!isPhoneNumber(mobile)) {
        HUDUtil::showToast(badMobileToast);
        co_return;
    }
    HUDUtil::showLoading();
    // Locked before the request goes out and unlocked here only on failure; after a success it is
    // left to startTimer().
    codeButton_.setClickable(false);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["mobile"] = mobile.toStdString();
    body["type"] = type;
    QPointer<AccountFlowLogic> self(this);
    const auto reply = co_await send(API::smsSend, std::move(body));
    if (!self)
        co_return;
    if (!reply) {
        codeButton_.setClickable(true);
        co_return;
    }
    auto toast = view_->showToastUntilGone(codeSentToast);
    co_await std::move(toast);
    if (self)
        codeButton_.startTimer();
}

QCoro::Task<std::optional<ResponseEntity>> AccountFlowLogic::send(const API& api,
                                                                  nlohmann::ordered_json body) {
    Http::Request args;
    args.data = std::move(body);
    ResponseEntity reply = co_await Http::_getInstance().request(api, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return std::nullopt;
    }
    co_return reply;
}

QCoro::Task<bool> AccountFlowLogic::finishLogin(ResponseEntity reply) {
    // Missing data, data that is not a string and an empty string all end the same way, as a
    // failed login.
    const QString token = reply.data && reply.data->is_string()
                              ? QString::fromStdString(reply.data->get<std::string>())
                              : QString();
    if (token.isEmpty()) {
        HUDUtil::showToast(QStringLiteral("登录失败"));
        co_return false;
    }
    QPointer<AccountFlowLogic> self(this);
    Account& account = Account::_getInstance();
    co_await account.saveToken(token);
    const std::optional<QString> error = co_await account.updateUserInfo(true);
    if (error) {
        HUDUtil::showToast(*error);
        co_return false;
    }
    fireAndForget(account.mergeData(), QStringLiteral("Account.mergeData"));
    HUDUtil::dismiss();
    // The login does not depend on the dialog: if the controller has gone it still counts as done,
    // and only the closing is skipped, as view_ can no longer be read.
    if (!self)
        co_return true;
    auto close = view_->closeDialog();
    co_await std::move(close);
    co_return true;
}

QCoro::Task<> AccountFlowLogic::closeThenOpen(AccountDialogRequest next) {
    // `next` needs no such copy: as a by-value parameter it lives in the coroutine's own frame.
    const auto presenter = presenter_;
    auto close = view_->closeDialog();
    co_await std::move(close);
    presenter->openAccountDialog(next);
}

void AccountFlowLogic::debounced(const QString& name, std::function<void()> action) {
    // The key pairs this object with the name, so "confirm" taps in two dialogs do not hold each
    // other back.
    TimingUtil::debounce({this, name}, std::move(action));
}
