#pragma once

#include "pages/main/logics/account_flow_logic.h"

// The last step of an account deletion: a reason and the final confirmation. The server offers no
// deletion request, so the confirmation says that the deletion is not available instead of
// pretending that it happened.
class DeleteAccountLogic : public AccountFlowLogic {
    Q_OBJECT
public:
    explicit DeleteAccountLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent = nullptr);

    QString reason() const { return reason_; }
    void setReason(const QString& text);
    // Any character counts, a space included.
    bool isConfirmEnabled() const { return !reason_.isEmpty(); }

    void onClickConfirm();

    static constexpr int maxLength = 200;
    static inline const QString unavailableToast = QStringLiteral("暂不支持在客户端注销账号，请联系客服");

private:
    QString reason_;
};
