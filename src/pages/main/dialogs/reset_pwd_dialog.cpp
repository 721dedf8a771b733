/*
 * Builds the dialog in which the user types a new password. The controller is created first and
 * passed to the base class; typed text flows into it through textChanged, and its changed signal
 * flows back to update the field's masking and the confirm button. The eye and the button hold no
 * state here: they ask the controller through the callbacks they were given.
 */
#include "pages/main/dialogs/reset_pwd_dialog.h"

#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/reset_pwd_logic.h"
#include "widget/underline_text_field.h"

#include <QVBoxLayout>

quint64 ResetPwdDialog::show(OverlayHost& host) const {
    return AccountDialogContent::show(
        host, new ResetPwdDialogContent(AccountDialogPresenter::orStandalone(presenter, host), mobile, code));
}

// The controller is created inside the base initializer, so logic_ has to be fetched back with
// findChild(), which finds it only as a child of this dialog. The callbacks below all rely on it
// being set.
ResetPwdDialogContent::ResetPwdDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, QString mobile,
                                             QString code, QWidget* parent)
    : AccountDialogContent(new ResetPwdLogic(std::move(presenter), std::move(mobile), std::move(code)),
                           parent)
    , logic_(findChild<ResetPwdLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(
        titleBlock(nullptr, nullptr, QStringLiteral("重置密码"), QStringLiteral("请输入您6-18位的新密码")));
    column->addSpacing(20);
    password_ = new UnderlineTextField(QStringLiteral("请输入密码"), ResetPwdLogic::maxLength);
    password_->setObscureText(true);
    password_->setSuffix(passwordEye([this] { return logic_->isPasswordHidden(); },
                                     [this] { logic_->togglePasswordHidden(); }));
    column->addWidget(password_);
    column->addSpacing(36);
    confirm_ = new RoundConfirmButton([this] { return logic_->isConfirmEnabled(); },
                                      [this] { logic_->onClickConfirm(); });
    column->addWidget(confirm_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    connect(password_, &UnderlineTextField::textChanged, logic_, &ResetPwdLogic::setPassword);
    connect(logic_, &AccountFlowLogic::changed, this, [this] {
        password_->setObscureText(logic_->isPasswordHidden());
        confirm_->refresh();
    });
}
