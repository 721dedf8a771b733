#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

// The SMS purposes, sent as the integer "type" with /app/sms/send and /app/sms/verify.
namespace SmsVerifyType {
constexpr int login = 1;
constexpr int bindMobile = 2;
constexpr int resetPassword = 3;
constexpr int changeMobile = 4;
constexpr int deleteAccount = 5;
constexpr int removeAppLock = 6;
} // namespace SmsVerifyType

// An account dialog to open: the next step of a flow, after its own dialog has closed, or one the
// main window opens.
struct AccountDialogRequest {
    enum class Kind { login, smsVerify, resetPwd, resetMobile, deleteAccount, editAccount };
    Kind kind = Kind::login;
    int type = 0;                                                    // smsVerify
    nlohmann::ordered_json thirdLoginMap = nlohmann::ordered_json(); // smsVerify, type 2
    QString mobile;                                                  // resetPwd, resetMobile
    QString code;                                                    // resetPwd

    static AccountDialogRequest smsVerify(int type, nlohmann::ordered_json thirdLoginMap = {}) {
        AccountDialogRequest request;
        request.kind = Kind::smsVerify;
        request.type = type;
        request.thirdLoginMap = std::move(thirdLoginMap);
        return request;
    }
};

// What the account screens ask of the views around them. The main window is given one where it
// is built and hands it to the dialogs it opens; each dialog hands it to its controller, so that a
// flow goes on with the same window. Tests hand in a recording one.
class AccountFlowPresenter {
public:
    virtual ~AccountFlowPresenter() = default;

    virtual void openAccountDialog(const AccountDialogRequest& request) = 0;
    // Every route removed and "/" shown again: a new main window (without the app-lock check).
    virtual void resetNavigation() = 0;
    // The alert offering the download of the QQ/WeChat login window's missing browser runtime,
    // with the screen's own wording.
    virtual void showWebviewMissing(const QString& content) = 0;
    // With a stored app-lock pattern: the pattern dialog, whose right pattern calls `onVerified`
    // after it has closed. Without one `onVerified` runs at once.
    virtual void verifyAppLock(std::function<void()> onVerified) = 0;
    // The fifth wrong app-lock pattern: the program ends.
    virtual void closeAfterWrongPatterns() = 0;
};
