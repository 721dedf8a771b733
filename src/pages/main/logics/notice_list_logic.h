#pragma once

#include "entity/notice_entity.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

// The notices dialog's list. Loading it records the ids the user has now seen ("NoticeIdsKey"),
// which the main window's dot compares with the server's list.
class NoticeListLogic : public QObject {
    Q_OBJECT
public:
    explicit NoticeListLogic(QObject* parent = nullptr);

    const QList<NoticeEntity>& notices() const { return notices_; }
    // Once, when the dialog opens. A failure keeps the list and the stored ids.
    QCoro::Task<> load();

    // "yyyy年MM月dd日 HH:mm" of the written time (no zone change); "" when it cannot be read.
    static QString dateLine(const QString& createdAt);
    // A date-time as the server writes it (ISO 8601, a blank for the "T").
    static QDateTime parseDateTime(const QString& text);

    enum class ClickOutcome { ended, opened, cannotOpen, nothing };
    // What a click does at `now`: "活动已结束" for a past end, else the link opened when it is an
    // http(s) address the system can open, else "无法打开浏览器"; without a link nothing.
    static ClickOutcome onClick(const NoticeEntity& notice, const QDateTime& now);

    static inline const QString endedToast = QStringLiteral("活动已结束");
    static inline const QString cannotOpenToast = QStringLiteral("无法打开浏览器");

Q_SIGNALS:
    void changed();

private:
    QList<NoticeEntity> notices_;
};
