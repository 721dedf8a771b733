#pragma once

#include "entity/room_entity.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

class SpellingLogic;

// The live ranking of one room's contest: read from the server at once and every five seconds
// while it lives.
class SpellingRankLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultRefreshMs = 5000;
    // A member typed within this long counts as typing.
    static constexpr qint64 typingWindowMs = 5000;

    SpellingRankLogic(SpellingLogic* session, qint64 roomId, QObject* parent = nullptr);

    // Starts the periodic refresh and refreshes once.
    void start();
    void stop();
    bool isRefreshing() const { return timer_.isActive(); }
    static void setRefreshPeriod(int ms);

    QCoro::Task<> refresh();

    qint64 roomId() const { return roomId_; }
    const QList<RoomUserEntity>& rows() const { return rows_; }
    const QString& targetText() const { return targetText_; }
    const QString& timeText() const { return timeText_; }
    QString bottomLine() const { return targetText_ + QStringLiteral("·") + timeText_; }

    // Writing and finished members by word count, then those who gave up.
    static QList<RoomUserEntity> ranked(const RoomEntity& room);
    // "弃" for a member who gave up, else the place counted from 1.
    static QString place(const RoomUserEntity& member, int index);
    // 0..1 towards the target in a word-count contest; 0 in a time contest or without a target.
    double progress(const RoomUserEntity& member) const;
    static bool isTyping(const RoomUserEntity& member, qint64 nowMs);

Q_SIGNALS:
    void changed();

private:
    void apply(const std::optional<RoomEntity>& room);

    QPointer<SpellingLogic> session_;
    qint64 roomId_ = 0;
    QTimer timer_;
    QList<RoomUserEntity> rows_;
    QString targetText_;
    QString timeText_;
    QString mode_ = QStringLiteral("1");
    qint64 target_ = 0;
};
