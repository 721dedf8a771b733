#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// The account management dialog: links and unlinks QQ and WeChat. The rows are read from the
// session's user record on every redraw; nothing is copied here.
class EditAccountLogic : public QObject {
    Q_OBJECT
public:
    explicit EditAccountLogic(QObject* parent = nullptr);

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
    // download alert when the web-view runtime is not known to be there.
    void onClickBind(bool qq);
    QCoro::Task<bool> bindThird(QString authType, QString openId, QString unionId);
    QCoro::Task<bool> unbindThird(QString authType);

    // What the dialog shows for the taps: the unlink question (confirm runs the callback) and the
    // download alert. Tests record them.
    std::function<void(QString authType, std::function<void()> confirm)> askUnbind;
    std::function<void(bool qq)> showDownloadAlert;

    static inline const QString qqFailedToast = QStringLiteral("QQ授权失败");
    static inline const QString wechatFailedToast = QStringLiteral("微信授权失败");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> afterChange();

    bool webviewAvailable_ = false;
};
