#pragma once

#include "data/http/api.h"
#include "data/http/response_entity.h"
#include "logic/get_code_button_controller.h"
#include "pages/main/logics/account_flow_presenter.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

// What an account flow asks of the dialog it runs in.
class AccountFlowView {
public:
    virtual ~AccountFlowView() = default;
    // Shows the toast and completes when it has gone.
    virtual QCoro::Task<> showToastUntilGone(QString msg) = 0;
    // Closes the flow's dialog and completes when it has gone. The flow's controller goes with it.
    virtual QCoro::Task<> closeDialog() = 0;
};

// What the account dialogs' controllers share: the view, the presenter of the next dialogs, the
// SMS code request, the steps after a login reply and the debounce of confirm taps.
class AccountFlowLogic : public QObject {
    Q_OBJECT
public:
    explicit AccountFlowLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent = nullptr);

    void setView(AccountFlowView* view) { view_ = view; }
    GetCodeButtonController& codeButton() { return codeButton_; }

    // A phone number as the code buttons accept it: 9 to 16 characters of optional "+" signs, an
    // optional "(", one to four digits, an optional ")", then digits, white space, "-", "." and "/".
    static bool isPhoneNumber(const QString& text);

    static inline const QString badMobileToast = QStringLiteral("请输入正确的手机号码");
    static inline const QString codeSentToast = QStringLiteral("获取验证码成功");

Q_SIGNALS:
    // The view redraws from the controller's state.
    void changed();

protected:
    // The code button's request for `type`: the phone test, the loading layer, the request, then
    // the countdown once the success toast has gone.
    QCoro::Task<> requestCode(QString mobile, int type);
    // Sends `body` to `api`; a failure shows the reply's message and yields nothing. Static: the
    // caller re-checks its own pointer after the await.
    static QCoro::Task<std::optional<ResponseEntity>> send(const API& api, nlohmann::ordered_json body);
    // After a login reply with the token as its data: the token and the user record, then the merge of the
    // offline data (not awaited) and the dialog closed. False when the user record could not be
    // fetched or the reply held no token (the message shown; the dialog stays, nobody is logged in).
    QCoro::Task<bool> finishLogin(ResponseEntity reply);
    // Closes this flow's dialog, and with it this controller, then opens `next`.
    QCoro::Task<> closeThenOpen(AccountDialogRequest next);
    // Runs `action` unless a tap of the same name came within the debounce window.
    void debounced(const QString& name, std::function<void()> action);

    AccountFlowView* view_ = nullptr;
    // Shared: a flow that closes its dialog (and so this controller) keeps a copy to open the next.
    std::shared_ptr<AccountFlowPresenter> presenter_;
    GetCodeButtonController codeButton_;
};
