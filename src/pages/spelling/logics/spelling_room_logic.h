#pragma once

#include "entity/room_entity.h"
#include "entity/room_message_entity.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

class SpellingLogic;

// What the room overlay shows and sends, read from the room session: the members panel, the
// summary, the action bar, the chat rows, the more menu and the room requests.
class SpellingRoomLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int cellsPerRow = 5;
    static constexpr double rowHeight = 95;
    static constexpr double maxExpandedHeight = 332.5;

    // One seat of the members panel: a member, or a free seat (an invitation) without one.
    struct Cell {
        std::optional<RoomUserEntity> member;
        QString badge; // "房主", "已准备", "拼字中", "已弃权" or ""
        QString name;  // the member's nick, or "邀请" for a free seat
        bool kickable = false;

        // Whether the two draw and act alike (the seat's member by id and avatar, the texts).
        bool showsSameAs(const Cell& other) const;
    };

    // The summary line under the members; `time` is drawn in the title colour between the parts.
    struct Summary {
        QString before;
        QString time;
        QString after;
        QString text() const { return before + time + after; }
    };

    // The buttons of the action bar; nothing shows while the room runs.
    struct Actions {
        QString statusText;
        bool urge = false;
        bool ready = false;
        QString readyText;
        bool start = false;
        bool startEnabled = false;
    };

    explicit SpellingRoomLogic(SpellingLogic* session, QObject* parent = nullptr);

    SpellingLogic* session() const { return session_; }

    QList<Cell> cells() const;
    int rowCount() const;
    bool isExpand() const { return isExpand_; }
    void toggleExpand();
    double panelHeight() const;
    Summary summary(const QDateTime& now) const;
    Actions actions() const;
    // The rows of the more menu, top to bottom.
    QStringList menuItems() const;
    QString exitConfirmText() const;

    // The chat line as the user typed it (not trimmed); an empty one is refused with a toast.
    bool sendChat(const QString& content);
    QString invitationText() const;
    static QString roomShareUrl(qint64 roomId);

    // Chat rows.
    static bool isChatLine(const RoomMessageEntity& message);
    bool isOwnMessage(const RoomMessageEntity& message) const;
    static QString senderName(const RoomMessageEntity& message);

    // The room requests; a refusal toasts the server's message.
    QCoro::Task<> start();
    QCoro::Task<> toggleReady();
    QCoro::Task<> urge();
    QCoro::Task<> kickOut(qint64 userId);
    // True when the room was left: the session is cleared and the overlay should close.
    QCoro::Task<bool> exit();

    static QString unitOf(const RoomEntity& room);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> post(const class API& api, nlohmann::ordered_json body, QString successToast = {});
    qint64 roomId() const;

    QPointer<SpellingLogic> session_;
    bool isExpand_ = false;
};
