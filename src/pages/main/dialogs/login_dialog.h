#pragma once

#include "pages/main/dialogs/account_dialog_frame.h"

class OverlayHost;

class LoginLogic;
class UnderlineTextField;
class GetCodeButton;
class ThemedLabel;

// The login dialog: SMS code (the default) or password, QQ and WeChat, and the agreement tick.
struct LoginDialog {
    // The flows' next dialogs; none: a presenter of its own.
    std::shared_ptr<AccountFlowPresenter> presenter;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

class LoginDialogContent : public AccountDialogContent {
    Q_OBJECT
public:
    explicit LoginDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, QWidget* parent = nullptr);

    LoginLogic* logic() const { return logic_; }
    UnderlineTextField* mobileField() const { return mobile_; }
    UnderlineTextField* passwordField() const { return password_; }
    UnderlineTextField* codeField() const { return code_; }
    GetCodeButton* codeButton() const { return codeButton_; }
    RoundConfirmButton* confirmButton() const { return confirm_; }
    MouseHover* modeSwitch() const { return modeSwitch_; }
    MouseHover* forgotPassword() const { return forgot_; }
    MouseHover* agreementBox() const { return agreementBox_; }
    MouseHover* qqButton() const { return qq_; }
    MouseHover* wechatButton() const { return wechat_; }

private:
    void refresh();

    LoginLogic* logic_;
    ThemedLabel* title_ = nullptr;
    ThemedLabel* subtitle_ = nullptr;
    UnderlineTextField* mobile_;
    UnderlineTextField* password_;
    UnderlineTextField* code_;
    GetCodeButton* codeButton_;
    ThemedLabel* modeText_;
    MouseHover* modeSwitch_;
    MouseHover* forgot_;
    MouseHover* agreementBox_;
    RoundConfirmButton* confirm_;
    MouseHover* qq_;
    MouseHover* wechat_;
};
