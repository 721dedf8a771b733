#pragma once

#include "pages/main/logics/account_flow_logic.h"
#include "widget/mouse_hover.h"

#include <QWidget>

class OverlayHost;

class GetCodeButton;
class QVBoxLayout;
class RoundConfirmButton;
class ThemedLabel;
class UnderlineTextField;

// The body every account dialog shares: it is its controller's view (toasts awaited until gone,
// its own dialog closed on request) and it is shown on a card at most 350 wide with the close
// cross, over the black mask, not closed by a click on the mask.
class AccountDialogContent : public QWidget, public AccountFlowView {
    Q_OBJECT
public:
    explicit AccountDialogContent(AccountFlowLogic* logic, QWidget* parent = nullptr);

    QCoro::Task<> showToastUntilGone(QString msg) override;
    QCoro::Task<> closeDialog() override;

    // The 27 px bold title and the 12 px subtitle under it.
    static QWidget* titleBlock(ThemedLabel** title, ThemedLabel** subtitle, const QString& titleText = {},
                               const QString& subtitleText = {});
    // The eye at the end of a password field; flips `hidden` through `toggle`.
    static MouseHover* passwordEye(std::function<bool()> hidden, std::function<void()> toggle);

    // The number field, the code field with its button and the round confirm button under them,
    // as the verification and change-mobile dialogs show them.
    struct CodeForm {
        UnderlineTextField* mobile = nullptr;
        UnderlineTextField* code = nullptr;
        GetCodeButton* codeButton = nullptr;
        RoundConfirmButton* confirm = nullptr;
    };
    CodeForm addCodeForm(QVBoxLayout* column, const QString& mobileHint, AccountFlowLogic* logic,
                         std::function<void()> onGetCode, std::function<bool()> enabled,
                         std::function<void()> onConfirm);

    // Puts `content` on a card on the window's overlay; 0 when there is no window.
    static quint64 show(OverlayHost& host, AccountDialogContent* content);
};

// The round confirm button of the account dialogs: 68 px, a white forward arrow, accent blue while
// enabled and grey while not (then without the hand cursor).
class RoundConfirmButton : public MouseHover {
    Q_OBJECT
public:
    RoundConfirmButton(std::function<bool()> enabled, std::function<void()> onTap, QWidget* parent = nullptr);
    // Redraws after the controller changed.
    void refresh();
    QSize sizeHint() const override { return {68, 68}; }

    static constexpr QRgb disabledColor = 0xFFD4DAE0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> enabled_;
};
