#pragma once

#include "pages/main/logics/account_flow_logic.h"

// The second step of a change of the account's mobile number: a code for the new number, then the
// change, which logs the user out.
class ResetMobileLogic : public AccountFlowLogic {
    Q_OBJECT
public:
    ResetMobileLogic(std::shared_ptr<AccountFlowPresenter> presenter, QString currentMobile,
                     QObject* parent = nullptr);

    QString newMobile() const { return newMobile_; }
    QString code() const { return code_; }
    void setNewMobile(const QString& text);
    void setCode(const QString& text);
    bool isConfirmEnabled() const { return confirmEnabled_; }

    void onClickGetCode();
    void onClickConfirm();

    static inline const QString doneToast = QStringLiteral("重置成功，需重新登陆");

private:
    void onTextChanged();
    QCoro::Task<> resetMobile();

    QString currentMobile_;
    QString newMobile_;
    QString code_;
    bool confirmEnabled_ = false;
};
