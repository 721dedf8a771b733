/*
 * Lays out the code-verification dialog from its controller: the title, the subtitle, the first
 * mobile number and whether it can be edited all come from SmsVerifyLogic, which is built with
 * `type`. Edits flow back through setMobile and setCode, and the two buttons call onClickGetCode
 * and onClickConfirm.
 */
#include "pages/main/dialogs/sms_verify_dialog.h"

#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/sms_verify_logic.h"
#include "widget/underline_text_field.h"

#include <QVBoxLayout>

quint64 SmsVerifyDialog::show(OverlayHost& host) const {
    return AccountDialogContent::show(
        host, new SmsVerifyDialogContent(AccountDialogPresenter::orStandalone(presenter, host), type,
                                         thirdLoginMap));
}

SmsVerifyDialogContent::SmsVerifyDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, int type,
                                               nlohmann::ordered_json thirdLoginMap, QWidget* parent)
    : AccountDialogContent(new SmsVerifyLogic(std::move(presenter), type, std::move(thirdLoginMap)), parent)
    , logic_(findChild<SmsVerifyLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(titleBlock(nullptr, nullptr, logic_->title(), logic_->subtitle()));
    column->addSpacing(20);
    const CodeForm form = addCodeForm(
        column, QStringLiteral("请输入手机号码"), logic_, [this] { logic_->onClickGetCode(); },
        [this] { return logic_->isConfirmEnabled(); }, [this] { logic_->onClickConfirm(); });
    mobile_ = form.mobile;
    code_ = form.code;
    codeButton_ = form.codeButton;
    confirm_ = form.confirm;
    // Filled in before textChanged is connected below, so the controller's own number is not sent
    // back to it as if the user had typed it.
    mobile_->setText(logic_->mobile());
    mobile_->setFieldEnabled(logic_->isMobileEditable());
    connect(mobile_, &UnderlineTextField::textChanged, logic_, &SmsVerifyLogic::setMobile);
    connect(code_, &UnderlineTextField::textChanged, logic_, &SmsVerifyLogic::setCode);
}
