#pragma once

#include "pages/main/logics/account_flow_logic.h"

// The second step of a password reset: the new password sent with the verified number and code.
class ResetPwdLogic : public AccountFlowLogic {
    Q_OBJECT
public:
    ResetPwdLogic(std::shared_ptr<AccountFlowPresenter> presenter, QString mobile, QString code,
                  QObject* parent = nullptr);

    QString password() const { return password_; }
    void setPassword(const QString& text);
    bool isPasswordHidden() const { return passwordHidden_; }
    void togglePasswordHidden();
    bool isConfirmEnabled() const { return confirmEnabled_; }

    void onClickConfirm();

    static constexpr int maxLength = 16;
    static inline const QString doneToast = QStringLiteral("重置密码成功");

private:
    QCoro::Task<> resetPassword();

    QString mobile_;
    QString code_;
    QString password_;
    bool passwordHidden_ = true;
    bool confirmEnabled_ = false;
};
