#pragma once

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The profile dialog: what its rows show from the session's user record, and the saving of one
// changed field at a time (the avatar through the object store).
class EditUserLogic : public QObject {
    Q_OBJECT
public:
    explicit EditUserLogic(QObject* parent = nullptr);

    // Exactly the given fields are sent, in this order.
    struct Update {
        std::optional<QString> avatar;
        std::optional<QString> nick;
        std::optional<QString> gender;
        std::optional<qint64> birthday;
        std::optional<QString> provinceCity;
    };
    // Loading layer, POST /app/user/info, the record refreshed, then UserInfoUpdatedEvent.
    QCoro::Task<bool> updateUserInfo(Update update);
    // The cropped picture (PNG bytes) kept as a temporary file, uploaded with a token of the
    // server and saved as the avatar. Any failure keeps the old avatar.
    QCoro::Task<bool> uploadAvatar(QByteArray png);

    // What the rows show.
    static QString avatarPath();
    static QString idText();
    static QString nickText();
    static QString genderText();
    static QString birthdayText();
    static QString provinceCityText();
    // The stored birthday (epoch 0 when none) as a local date and time.
    static QDateTime birthdayDateTime();
    // The gender dialog's first choice: 男 (0) unless "2" is stored.
    static int genderIndex();
    static QString genderCode(int index);
    static qint64 localMidnightMs(const QDate& date);

    static inline const QString uploadFailedToast = QStringLiteral("上传失败，请联系客服");

Q_SIGNALS:
    void changed();
};
