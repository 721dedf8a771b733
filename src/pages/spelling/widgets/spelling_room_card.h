#pragma once

#include "entity/room_entity.h"
#include "widget/mouse_hover.h"

#include <QWidget>

class CachedImage;

// The upper part of a lobby card: the mode badge on the left and, in white on the room's ground
// (blue while it waits, grey otherwise), name with the lock, remark, number, target and status.
class SpellingRoomHead : public QWidget {
    Q_OBJECT
public:
    explicit SpellingRoomHead(const RoomEntity& room, QWidget* parent = nullptr);

    void setRoom(const RoomEntity& room);

    static constexpr int headHeight = 90;
    // Every text the head shows, top to bottom, for tests and accessibility.
    QStringList texts() const;

    // The bottom line as drawn: the room number, the target and the status pushed to the right,
    // each in its own box; the target gives way (elided) when the three do not fit.
    struct InfoLine {
        QString number, target, status;
        QRect numberBox, targetBox, statusBox;
    };
    InfoLine infoLine() const;
    static QFont infoFont(const QFont& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textColumn() const;

    RoomEntity room_;
};

// The overlapping 20 px avatars of the counted members; the first in join order lies on top.
class SpellingAvatarStack : public QWidget {
    Q_OBJECT
public:
    explicit SpellingAvatarStack(const QList<RoomUserEntity>& members, QWidget* parent = nullptr);

    int count() const { return int(images_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<CachedImage*> images_;
};

// One room of the lobby's grid, 130 px high: the head and a 40 px strip with the avatars, the
// member summary and, for a waiting room, "+ 加入". Only a waiting room takes taps.
class SpellingRoomCard : public MouseHover {
    Q_OBJECT
public:
    explicit SpellingRoomCard(const RoomEntity& room, QWidget* parent = nullptr);

    const RoomEntity& room() const { return room_; }
    QString summary() const { return summary_; }
    bool takesTaps() const;

    static constexpr int cardHeight = 130;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RoomEntity room_;
    QString summary_;
};

// The card of the user's unfinished room: the head and, when the user has a seat, "在线: " with
// where the seat is and the button that enters the room from this device.
class SpellingOwnRoomCard : public QWidget {
    Q_OBJECT
public:
    SpellingOwnRoomCard(const RoomEntity& room, qint64 userId, const QString& deviceUuid,
                        std::function<void()> enter, QWidget* parent = nullptr);

    // Shows another report of the room (or another room) in place.
    void setRoom(const RoomEntity& room, qint64 userId, const QString& deviceUuid);

    QString onlineText() const { return online_; }
    // Null when the user has no seat.
    MouseHover* button() const { return button_; }
    QString buttonText() const { return buttonText_; }
    QSize sizeHint() const override { return {maxWidth, minimumHeight()}; }

    static constexpr int maxWidth = 400;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButton();

    SpellingRoomHead* head_ = nullptr;
    std::function<void()> enter_;
    QString online_;
    QString buttonText_;
    MouseHover* button_ = nullptr;
};
