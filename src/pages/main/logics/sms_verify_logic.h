#pragma once

#include "pages/main/logics/account_flow_logic.h"

// The SMS verification dialog's state and actions: it proves that the user holds a mobile number,
// then carries out or opens the step of its purpose (SmsVerifyType).
class SmsVerifyLogic : public AccountFlowLogic {
    Q_OBJECT
public:
    // `thirdLoginMap`: the whole body of the QQ/WeChat login request, given with type 2 only.
    SmsVerifyLogic(std::shared_ptr<AccountFlowPresenter> presenter, int type,
                   nlohmann::ordered_json thirdLoginMap, QObject* parent = nullptr);

    int type() const { return type_; }
    QString title() const;
    QString subtitle() const;

    QString mobile() const { return mobile_; }
    QString code() const { return code_; }
    void setMobile(const QString& text);
    void setCode(const QString& text);
    // Logged in, the account's own number is verified; removing an app lock that was set under an
    // account takes that account's number, logged in or not.
    bool isMobileEditable() const { return mobileEditable_; }
    bool isConfirmEnabled() const { return confirmEnabled_; }

    void onClickGetCode();
    void onClickConfirm();

private:
    void onTextChanged();
    QCoro::Task<> verify();
    QCoro::Task<> verifySuccess(QString mobile, QString code);
    QCoro::Task<> bindMobile(QString mobile, QString code);

    int type_;
    nlohmann::ordered_json thirdLoginMap_;
    QString mobile_;
    QString code_;
    bool mobileEditable_ = true;
    bool confirmEnabled_ = false;
};
