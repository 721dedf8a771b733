#pragma once

#include "data/http/api.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class AccountFlowPresenter;

// The account management dialog: links and unlinks QQ and WeChat. The rows are read from the
// session's user record on every redraw; nothing is copied here.
class EditAccountLogic : public QObject {
    Q_OBJECT
public:
    explicit EditAccountLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent = nullptr);

    // On opening: the session's record refreshed from the server (a failure says nothing).
    QCoro::Task<> refreshOnOpen();
    bool isWebviewAvailable() const { return webviewAvailable_; }
    void setWebviewAvailable(bool available);

    static bool isQqBound();
    static bool isWechatBound();
    // "QQ" for "1", "微信" for "2", "微博" for "3", "苹果" for "4", else "".
    static QString authName(const QString& authType);
    static QString unbindQuestion(const QString& authType);

    // The taps of the two rows: unlink (after the question), link through the web login, or the
    // presenter's download alert when the web-view runtime is not known to be there.
    void onClickBind(bool qq);
    QCoro::Task<bool> bindThird(QString authType, QString openId, QString unionId);
    QCoro::Task<bool> unbindThird(QString authType);

    // What the dialog shows for an unlink tap: the question, whose confirm runs the callback.
    // Tests record it.
    std::function<void(QString authType, std::function<void()> confirm)> askUnbind;

Q_SIGNALS:
    void changed();

private:
    // Sends the link change, then refreshes the session's record and redraws.
    QCoro::Task<bool> change(const API& api, nlohmann::ordered_json body);

    std::shared_ptr<AccountFlowPresenter> presenter_;
    bool webviewAvailable_ = false;
};
