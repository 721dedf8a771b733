/*
 * Declares a small launcher that carries the inputs, and the content widget it shows, which
 * exposes its logic and controls through plain getters.
 */
#pragma once

#include "pages/main/dialogs/account_dialog_frame.h"

class OverlayHost;

class ResetMobileLogic;
class UnderlineTextField;
class GetCodeButton;

// The new mobile number after the current one was verified; a success logs the user out.
struct ResetMobileDialog {
    QString mobile; // the current number
    // May be left empty; show() then gets a stand-alone presenter for the host.
    std::shared_ptr<AccountFlowPresenter> presenter;

    quint64 show(OverlayHost& host) const;
};

class ResetMobileDialogContent : public AccountDialogContent {
    Q_OBJECT
public:
    ResetMobileDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, QString mobile,
                             QWidget* parent = nullptr);

    ResetMobileLogic* logic() const { return logic_; }
    UnderlineTextField* mobileField() const { return mobile_; }
    UnderlineTextField* codeField() const { return code_; }
    GetCodeButton* codeButton() const { return codeButton_; }
    RoundConfirmButton* confirmButton() const { return confirm_; }

private:
    // This and the pointers below are set in the constructor and not deleted here: the objects
    // belong to the Qt parent tree.
    ResetMobileLogic* logic_;
    UnderlineTextField* mobile_;
    UnderlineTextField* code_;
    GetCodeButton* codeButton_;
    RoundConfirmButton* confirm_;
};
