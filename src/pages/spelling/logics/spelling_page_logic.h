#pragma once

#include "entity/room_entity.h"
#include "event/event_bus.h"
#include "pages/spelling/logics/spelling_page_presenter.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SpellingLogic;

// The lobby of the writing rooms: the server's first page of rooms, or the card of the user's
// unfinished room, and the top bar's actions. What the user's room is, and the join itself,
// belong to the room session.
class SpellingPageLogic : public QObject {
    Q_OBJECT
public:
    // `unreachable`: no room to show because the last read of the list failed (the server is out
    // of reach, or refused); the page says why rather than that there are no rooms.
    enum class Content { signedOut, ownRoom, empty, unreachable, rooms };

    // `presenter` is not owned and must outlive the controller.
    explicit SpellingPageLogic(SpellingPagePresenter* presenter, QObject* parent = nullptr);
    ~SpellingPageLogic() override;

    // Loads once and follows the session events from then on.
    void start();

    Content content() const;
    const QList<RoomEntity>& rooms() const { return rooms_; }
    // Why the last read of the list failed (the reply's message); "" once a read succeeds.
    QString failure() const { return failure_; }
    // The user's unfinished room as the server last reported it.
    std::optional<RoomEntity> ownRoom() const;

    // The top bar.
    void createRoom();
    void searchRoom();
    void randomMatch();
    void showRecords();
    void openRules();
    QCoro::Task<> refreshButton();
    // A tap on a room card (only waiting rooms react).
    QCoro::Task<> tryJoinRoom(const RoomEntity& room);
    // The own-room card's button.
    QCoro::Task<> enterOwnRoom();

    // Page 1 again, then the load.
    QCoro::Task<> refresh();
    // A refresh asked for by an event: while one runs, at most one more is queued behind it, so a
    // burst of notices costs two loads, not one each.
    void requestRefresh();
    bool isRefreshing() const { return refreshing_; }
    QCoro::Task<> load();

    // What the room cards show.
    struct CardSummary {
        QList<RoomUserEntity> members; // the counted members, in join order
        QString text;
    };
    static CardSummary cardSummary(const RoomEntity& room);
    static QString statusText(const RoomEntity& room);
    static QString targetText(const RoomEntity& room);
    static bool isWaiting(const RoomEntity& room);
    static bool hasPassword(const RoomEntity& room);
    // The own-room card's strip: the seat's place ("本机" or its device) and the button; nothing
    // when the user has no seat in the room.
    struct OwnSeat {
        QString online;
        QString button;
    };
    static std::optional<OwnSeat> ownSeat(const RoomEntity& room, qint64 userId, const QString& deviceUuid);
    // Columns of the room grid for a content area `width` wide.
    static int columnCount(int width);

    static constexpr int pageSize = 20;
    static inline const QString inRoomToast = QStringLiteral("您已在拼字房间内");
    static inline const QString noRoomToast = QStringLiteral("房间不存在");

Q_SIGNALS:
    void changed();

private:
    SpellingLogic* session() const;
    bool isInRoom() const;
    // Refuses when nobody is signed in (login dialog) or the user is in a room (toast).
    bool mayStartRoomAction();
    QCoro::Task<> fetchRoomList();
    // A read of the list failed with `message`: shown in place of the rooms, told once.
    void failed(const QString& message);
    QCoro::Task<> searchFor(QString number);
    QCoro::Task<> matchRandom(QString mode);
    void runDetached(QCoro::Task<> task, const QString& what);
    QCoro::Task<> refreshWhileAsked();

    SpellingPagePresenter* presenter_;
    QList<RoomEntity> rooms_;
    QString failure_;
    // The next failed read is told even when it repeats the last one: the author asked for it.
    bool tellNextFailure_ = false;
    int page_ = 1;
    bool refreshing_ = false;
    bool refreshQueued_ = false;
    EventBus::Subscription login_;
    EventBus::Subscription logout_;
    EventBus::Subscription listUpdate_;
    EventBus::Subscription tabSwitch_;
};
