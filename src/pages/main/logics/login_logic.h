#pragma once

#include "data/http/api.h"
#include "pages/main/logics/account_flow_logic.h"

#include <QUrl>

#include <optional>

// The login dialog's state and actions: SMS-code or password login, QQ and WeChat login, the
// agreement tick ("isConfirmAgreement") that every path needs.
class LoginLogic : public AccountFlowLogic {
    Q_OBJECT
public:
    explicit LoginLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent = nullptr);

    QString mobile() const { return mobile_; }
    QString password() const { return password_; }
    QString code() const { return code_; }
    void setMobile(const QString& text);
    void setPassword(const QString& text);
    void setCode(const QString& text);

    bool isPasswordMode() const { return passwordMode_; }
    bool isPasswordHidden() const { return passwordHidden_; }
    bool isAgreed() const { return agreed_; }
    bool isConfirmEnabled() const { return confirmEnabled_; }
    bool isWebviewAvailable() const { return webviewAvailable_; }
    void setWebviewAvailable(bool available);

    // The texts stay; the confirm flag is recomputed from them.
    void switchMode();
    void togglePasswordHidden();
    void toggleAgreement();

    // Taps; the confirm and the third-party icons go through the debounce.
    void onClickConfirm();
    void onClickGetCode();
    void onClickQq();
    void onClickWechat();
    // "忘记密码?": this dialog closes, the reset-password verification opens.
    void onClickForgotPassword();

    // The agreement pages on the maker's web site; none without a configured web host.
    static std::optional<QUrl> userAgreementUrl();
    static std::optional<QUrl> privacyPolicyUrl();

    static inline const QString agreementKey = QStringLiteral("isConfirmAgreement");
    static inline const QString agreementToast = QStringLiteral("请阅读并同意用户协议和隐私政策");

private:
    void onTextChanged();
    // The SMS ("code") or password login: the number, the secret under `secretKey`, the device.
    QCoro::Task<> login(const API& api, const char* secretKey, QString secret);
    void thirdLogin(bool qq);
    QCoro::Task<> thirdLoginRequest(QString authType, QString openId, QString unionId);

    QString mobile_;
    QString password_;
    QString code_;
    bool passwordHidden_ = true;
    bool agreed_ = false;
    bool passwordMode_ = false;
    bool confirmEnabled_ = false;
    bool webviewAvailable_ = false;
};
