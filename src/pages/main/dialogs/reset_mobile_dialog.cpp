#include "pages/main/dialogs/reset_mobile_dialog.h"

#include "pages/main/logics/reset_mobile_logic.h"
#include "widget/get_code_button.h"
#include "widget/underline_text_field.h"

#include <QVBoxLayout>

quint64 ResetMobileDialog::show() const {
    return AccountDialogContent::show(new ResetMobileDialogContent(mobile));
}

ResetMobileDialogContent::ResetMobileDialogContent(QString mobile, QWidget* parent)
    : AccountDialogContent(new ResetMobileLogic(std::move(mobile)), parent)
    , logic_(findChild<ResetMobileLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(titleBlock(nullptr, nullptr, QStringLiteral("修改手机号码"),
                                 QStringLiteral("验证您的新手机号码，修改手机号码")));
    column->addSpacing(20);
    mobile_ =
        new UnderlineTextField(QStringLiteral("请输入新的手机号码"), 11, UnderlineTextField::Kind::number);
    column->addWidget(mobile_);
    code_ = new UnderlineTextField(QStringLiteral("请输入验证码"), 6, UnderlineTextField::Kind::number);
    codeButton_ = new GetCodeButton(logic_->codeButton(), [this] { logic_->onClickGetCode(); });
    code_->setSuffix(codeButton_);
    column->addWidget(code_);
    column->addSpacing(36);
    confirm_ = new RoundConfirmButton([this] { return logic_->isConfirmEnabled(); },
                                      [this] { logic_->onClickConfirm(); });
    column->addWidget(confirm_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    connect(mobile_, &UnderlineTextField::textChanged, logic_, &ResetMobileLogic::setNewMobile);
    connect(code_, &UnderlineTextField::textChanged, logic_, &ResetMobileLogic::setCode);
    connect(logic_, &AccountFlowLogic::changed, confirm_, &RoundConfirmButton::refresh);
}
