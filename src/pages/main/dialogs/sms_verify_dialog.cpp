#include "pages/main/dialogs/sms_verify_dialog.h"

#include "pages/main/logics/sms_verify_logic.h"
#include "widget/get_code_button.h"
#include "widget/underline_text_field.h"

#include <QVBoxLayout>

quint64 SmsVerifyDialog::show() const {
    return AccountDialogContent::show(new SmsVerifyDialogContent(type, thirdLoginMap));
}

SmsVerifyDialogContent::SmsVerifyDialogContent(int type, nlohmann::ordered_json thirdLoginMap,
                                               QWidget* parent)
    : AccountDialogContent(new SmsVerifyLogic(type, std::move(thirdLoginMap)), parent)
    , logic_(findChild<SmsVerifyLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(titleBlock(nullptr, nullptr, logic_->title(), logic_->subtitle()));
    column->addSpacing(20);
    mobile_ = new UnderlineTextField(QStringLiteral("请输入手机号码"), 11, UnderlineTextField::Kind::number);
    mobile_->setText(logic_->mobile());
    mobile_->setFieldEnabled(logic_->isMobileEditable());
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
    connect(mobile_, &UnderlineTextField::textChanged, logic_, &SmsVerifyLogic::setMobile);
    connect(code_, &UnderlineTextField::textChanged, logic_, &SmsVerifyLogic::setCode);
    connect(logic_, &AccountFlowLogic::changed, confirm_, &RoundConfirmButton::refresh);
}
