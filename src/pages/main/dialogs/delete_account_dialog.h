/*
 * Declares a small launcher for the account deletion dialog and the body widget it puts on the
 * overlay.
 */
#pragma once

#include "pages/main/dialogs/account_dialog_frame.h"

class OverlayHost;

class DeleteAccountLogic;
class QPlainTextEdit;
class ThemedLabel;

// The reason for an account deletion and its final confirmation.
struct DeleteAccountDialog {
    // May be null; show() then makes a presenter for the given host.
    std::shared_ptr<AccountFlowPresenter> presenter;

    quint64 show(OverlayHost& host) const;
};

class DeleteAccountDialogContent : public AccountDialogContent {
    Q_OBJECT
public:
    explicit DeleteAccountDialogContent(std::shared_ptr<AccountFlowPresenter> presenter,
                                        QWidget* parent = nullptr);

    // The getters hand out pointers the dialog's widget tree owns: do not delete them or keep them
    // after the dialog has closed.
    DeleteAccountLogic* logic() const { return logic_; }
    QPlainTextEdit* reasonField() const { return reason_; }
    ThemedLabel* counter() const { return counter_; }
    MouseHover* confirmButton() const { return confirm_; }

private:
    void onReasonEdited();

    DeleteAccountLogic* logic_;
    QPlainTextEdit* reason_;
    ThemedLabel* counter_;
    MouseHover* confirm_;
};
