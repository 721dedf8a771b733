#pragma once

#include "pages/main/dialogs/account_dialog_frame.h"

#include <nlohmann/json.hpp>

class OverlayHost;

class SmsVerifyLogic;
class UnderlineTextField;
class GetCodeButton;

// Proves that the user holds a mobile number before a sensitive step (SmsVerifyType), then
// carries out or opens that step.
struct SmsVerifyDialog {
    int type = 0;
    // The whole body of the QQ/WeChat login request; with type 2 only.
    nlohmann::ordered_json thirdLoginMap = nlohmann::ordered_json();
    std::shared_ptr<AccountFlowPresenter> presenter;

    quint64 show(OverlayHost& host) const;
};

class SmsVerifyDialogContent : public AccountDialogContent {
    Q_OBJECT
public:
    SmsVerifyDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, int type,
                           nlohmann::ordered_json thirdLoginMap, QWidget* parent = nullptr);

    SmsVerifyLogic* logic() const { return logic_; }
    UnderlineTextField* mobileField() const { return mobile_; }
    UnderlineTextField* codeField() const { return code_; }
    GetCodeButton* codeButton() const { return codeButton_; }
    RoundConfirmButton* confirmButton() const { return confirm_; }

private:
    SmsVerifyLogic* logic_;
    UnderlineTextField* mobile_;
    UnderlineTextField* code_;
    GetCodeButton* codeButton_;
    RoundConfirmButton* confirm_;
};
