/*
 * Declares the password step as a plain value that carries its inputs and a widget that show()
 * builds from them. The pointers from the accessors belong to the widget's object tree.
 */
#pragma once

#include "pages/main/dialogs/account_dialog_frame.h"

class OverlayHost;

class ResetPwdLogic;
class UnderlineTextField;

// The new password after a verified reset code.
struct ResetPwdDialog {
    QString mobile;
    QString code;
    // Empty by default; show() passes it through AccountDialogPresenter::orStandalone before the
    // content gets it.
    std::shared_ptr<AccountFlowPresenter> presenter;

    quint64 show(OverlayHost& host) const;
};

class ResetPwdDialogContent : public AccountDialogContent {
    Q_OBJECT
public:
    ResetPwdDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, QString mobile, QString code,
                          QWidget* parent = nullptr);

    ResetPwdLogic* logic() const { return logic_; }
    UnderlineTextField* passwordField() const { return password_; }
    RoundConfirmButton* confirmButton() const { return confirm_; }

private:
    ResetPwdLogic* logic_;
    UnderlineTextField* password_;
    RoundConfirmButton* confirm_;
};
