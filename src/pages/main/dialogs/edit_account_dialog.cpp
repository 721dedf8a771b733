/*
 * Lists the account's mobile number, password, devices and linked logins, each as a row with a
 * button. The first three rows close this dialog before they open the next one, while the QQ and
 * WeChat rows leave it open and call the logic. Each change the logic signals rebuilds all rows
 * from the current account data, so the rows keep no state.
 */
#include "pages/main/dialogs/edit_account_dialog.h"

#include "account/account.h"
#include "account/wechat_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/string_util.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/dialogs/edit_device_dialog.h"
#include "pages/main/logics/account_flow_presenter.h"
#include "pages/main/logics/edit_account_logic.h"
#include "widget/close_dialog_then.h"
#include "widget/content_dialog_frame.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/settings_list_item_widget.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
class AccountBody : public QWidget {
public:
    // The parameter is moved into `presenter_` first, so the logic must be given the member. This
    // works because `presenter_` is declared before `logic_`, and members are initialized in that
    // order.
    explicit AccountBody(std::shared_ptr<AccountFlowPresenter> presenter)
        : presenter_(std::move(presenter))
        , logic_(new EditAccountLogic(presenter_, this)) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        // The logic calls this when it needs the user's consent to remove a link. Its `confirm`
        // runs only from the alert's confirm button, so cancelling changes nothing.
        logic_->askUnbind = [this](QString authType, std::function<void()> confirm) {
            CustomAlertDialog alert;
            alert.title = QStringLiteral("温馨提示");
            alert.content = EditAccountLogic::unbindQuestion(authType);
            alert.confirmText = QStringLiteral("解除");
            alert.confirmCallback = std::move(confirm);
            showOnHostOf(this, alert);
        };
        connect(logic_, &EditAccountLogic::changed, this, [this] { redraw(); });
        // The first rows come from the account data already in memory; the refresh started below
        // redraws them through the change signal.
        redraw();
        QPointer<EditAccountLogic> logic(logic_);
        // The zero timer puts the runtime check off until the event loop runs, so building the
        // dialog does not wait for it. With `logic_` as context, the call is dropped if the logic
        // is destroyed first.
        QTimer::singleShot(0, logic_, [logic] {
            if (logic)
                logic->setWebviewAvailable(WechatUtil::isWebviewAvailable());
        });
        fireAndForget(logic_->refreshOnOpen(), QStringLiteral("账号管理"));
    }

private:
    void addRow(const QString& title, const QString& value, const QString& button,
                std::function<void()> tap) {
        SettingsListItemWidget::Fields fields;
        fields.title = title;
        fields.value = value;
        fields.buttonText = button;
        fields.buttonTap = std::move(tap);
        column_->addWidget(new SettingsListItemWidget(std::move(fields)));
    }

    // Closes this dialog, then opens the verification of `type`.
    void verifyThen(int type) {
        // The callback takes its own copy of the presenter and does not capture `this`, since the
        // body may be gone when it runs.
        closeDialogThen(this, [presenter = presenter_, type] {
            presenter->openAccountDialog(AccountDialogRequest::smsVerify(type));
        });
    }

    void redraw() {
        ContentDialogFrame::clear(column_);
        const auto& user = Account::_getInstance().user;
        // Without a user the row stays and shows an empty value.
        const QString mobile = user ? StringUtil::concealMobile(user->mobile.value_or(QString())) : QString();
        addRow(QStringLiteral("手机号码"), mobile, QStringLiteral("修改"),
               [this] { verifyThen(SmsVerifyType::changeMobile); });
        // The asterisks are a fixed text and do not reflect the password or its length.
        addRow(QStringLiteral("登录密码"), QStringLiteral("******"), QStringLiteral("修改"),
               [this] { verifyThen(SmsVerifyType::resetPassword); });
        addRow(QStringLiteral("登录设备"), {}, QStringLiteral("管理"), [this] {
            // The overlay is looked up before closing, while this body is still on it. The weak
            // pointer covers an overlay destroyed before the callback runs.
            QPointer<OverlayHost> host = OverlayHost::holding(this);
            closeDialogThen(this, [host] {
                if (host)
                    EditDeviceDialog().show(*host);
            });
        });
        column_->addWidget(new SettingsSeparator);
        // Each link is read once per redraw, so a row's state text and its button text agree.
        const bool qq = EditAccountLogic::isQqBound();
        const bool wx = EditAccountLogic::isWechatBound();
        // One handler serves both binding and unbinding. The argument only picks the service, true
        // for QQ and false for WeChat, and the logic chooses the action.
        addRow(QStringLiteral("QQ"), qq ? QStringLiteral("已绑定") : QStringLiteral("未绑定"),
               qq ? QStringLiteral("解绑") : QStringLiteral("绑定"), [this] { logic_->onClickBind(true); });
        addRow(QStringLiteral("微信"), wx ? QStringLiteral("已绑定") : QStringLiteral("未绑定"),
               wx ? QStringLiteral("解绑") : QStringLiteral("绑定"), [this] { logic_->onClickBind(false); });
        column_->addStretch(1);
    }

    std::shared_ptr<AccountFlowPresenter> presenter_;
    EditAccountLogic* logic_;
    QVBoxLayout* column_;
};
} // namespace

quint64 EditAccountDialog::show(OverlayHost& host) const {
    return ContentDialogFrame::show(
        host, new ContentDialogFrame(QStringLiteral("账号管理"),
                                     new AccountBody(AccountDialogPresenter::orStandalone(presenter, host))));
}
