/*
 * Joins the shared code form to a ResetMobileLogic for entering a new number. The base class
 * supplies the title block and the form; edits in the two fields go to the logic, which also
 * decides whether confirming is allowed and handles both buttons.
 */
#include "pages/main/dialogs/reset_mobile_dialog.h"

#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/reset_mobile_logic.h"
#include "widget/underline_text_field.h"

#include <QVBoxLayout>

quint64 ResetMobileDialog::show(OverlayHost& host) const {
    return AccountDialogContent::show(
        host, new ResetMobileDialogContent(AccountDialogPresenter::orStandalone(presenter, host), mobile));
}

ResetMobileDialogContent::ResetMobileDialogContent(std::shared_ptr<AccountFlowPresenter> presenter,
                                                   QString mobile, QWidget* parent)
    : AccountDialogContent(new ResetMobileLogic(std::move(presenter), std::move(mobile)), parent)
    , logic_(findChild<ResetMobileLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(titleBlock(nullptr, nullptr, QStringLiteral("修改手机号码"),
                                 QStringLiteral("验证您的新手机号码，修改手机号码")));
    column->addSpacing(20);
    // The lambdas read logic_ when called, and it is already set by the initialiser list, which
    // finds it among the children the base class adopted.
    const CodeForm form = addCodeForm(
        column, QStringLiteral("请输入新的手机号码"), logic_, [this] { logic_->onClickGetCode(); },
        [this] { return logic_->isConfirmEnabled(); }, [this] { logic_->onClickConfirm(); });
    mobile_ = form.mobile;
    code_ = form.code;
    codeButton_ = form.codeButton;
    confirm_ = form.confirm;
    // Connected after the form's pointers are stored, as both fields come from addCodeForm().
    connect(mobile_, &UnderlineTextField::textChanged, logic_, &ResetMobileLogic::setNewMobile);
    connect(code_, &UnderlineTextField::textChanged, logic_, &ResetMobileLogic::setCode);
}
