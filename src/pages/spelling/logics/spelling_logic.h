#pragma once

#include "entity/room_entity.h"
#include "entity/room_message_entity.h"
#include "event/event_bus.h"
#include "logic/base_logic.h"
#include "pages/spelling/logics/spelling_page_presenter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Socket;
struct Packet;

// The writing-room session of this device: the room joined here, the user's unfinished room as the
// server reports it, and the room's chat. It turns the server's room packets into state, toasts and
// RoomEvents, joins and re-reads rooms, and sends the editor's counted edits while a contest runs.
// One per process, registered at start-up and found by type.
class SpellingLogic : public BaseLogic {
    Q_OBJECT
public:
    // Runs `callback` once after `ms` milliseconds on the UI thread. Tests install a virtual one.
    using Scheduler = std::function<void(int ms, std::function<void()> callback)>;

    struct Timing {
        int countdownLeadMs = 250;
        int countdownStepMs = 1000;
        int exitNoticeDelayMs = 250;
    };

    static constexpr int countdownSeconds = 10;
    // The chat keeps its newest lines only: a room member must not be able to grow it without end.
    static constexpr int maxRoomMessages = 200;
    // The same refusal of the server (1009) is shown once in this long, however often it comes.
    static constexpr qint64 refusalQuietMs = 10'000;

    // Room packets of the realtime protocol.
    enum Command {
        chatOut = 1006,
        chatIn = 1007,
        wordCountChange = 1008,
        failNotice = 1009,
        roomChanged = 2000,
        urged = 2001,
        contestStart = 2002,
        roomLeft = 2003,
        becameOwner = 2004,
        roomListChanged = 2006,
    };

    SpellingLogic();
    ~SpellingLogic() override;

    void onInit() override;

    // The process's session when start-up has registered it, else nullptr.
    static SpellingLogic* find();

    // What the session opens on screen; the window hands in its own at start-up. Without one the
    // session works headless and shows nothing but toasts.
    void setPresenter(std::shared_ptr<SpellingPagePresenter> presenter) { presenter_ = std::move(presenter); }
    void setScheduler(Scheduler scheduler);
    void setTiming(Timing timing) { timing_ = timing; }
    // The realtime connection the session reads and sends through; the process's by default.
    void setSocket(Socket* socket);
    Socket& socket() const;

    // State.
    const std::optional<RoomEntity>& notOverRoom() const { return notOverRoom_; }
    const std::optional<RoomEntity>& roomInfo() const { return roomInfo_; }
    // The newest lines of the room's chat, at most maxRoomMessages.
    const QList<RoomMessageEntity>& roomMessageList() const { return roomMessageList_; }
    // How many lines were added since the chat was last emptied (older ones may have left the
    // list), and a number that changes whenever it is emptied: a view appends only what is new.
    quint64 roomMessageCount() const { return roomMessageCount_; }
    quint64 roomMessageGeneration() const { return roomMessageGeneration_; }
    bool isRoomDialogShowing() const { return isRoomDialogShowing_; }
    void setRoomDialogShowing(bool showing) { isRoomDialogShowing_ = showing; }

    // Derived from the joined room and the signed-in user; all false or 0 without a room.
    bool isRunning() const;
    bool isRoomOwnerSelf() const;
    std::optional<RoomUserEntity> myRoomUser() const;
    bool isPreparedSelf() const;
    int unReadyCount() const;
    int readyUserCount() const;
    int runningUserCount() const;
    int abstainUserCount() const;
    bool isPreparedAll() const;
    // The signed-in user has reached the target (member status "4"): the server takes no more
    // word counts from them.
    bool isFinishedSelf() const;

    // Joins on the server and stores the room; then the room overlay, or the toast "房间重连成功"
    // when `isJoinPage` is false. A failure toasts the server's message and changes nothing.
    QCoro::Task<> joinRoom(qint64 roomId, bool isJoinPage = true, QString password = {});
    // The room with its members (not stored); a failure toasts and yields nothing.
    QCoro::Task<std::optional<RoomEntity>> getRoomInfo(qint64 roomId);
    // The user's unfinished room; nothing, silently, on any failure.
    QCoro::Task<std::optional<RoomEntity>> getActiveRoomInfo();
    // Refreshes notOverRoom and rejoins quietly when the user's seat is on this device and no room
    // is joined here. Nothing happens while nobody is signed in.
    QCoro::Task<> getNotOverRoom();

    // Held while this device is itself taking a seat (a join or a new room on its way): the
    // user's unfinished room that the server reports meanwhile is that seat, not one to take back
    // quietly.
    class SeatComing {
    public:
        explicit SeatComing(SpellingLogic& session);
        ~SeatComing();
        SeatComing(const SeatComing&) = delete;
        SeatComing& operator=(const SeatComing&) = delete;

    private:
        QPointer<SpellingLogic> session_;
    };

    void updateRoomInfo(std::optional<RoomEntity> room);
    // Appends the line, cut to what a bubble shows, and drops the oldest beyond maxRoomMessages.
    void addRoomMessage(const RoomMessageEntity& message);
    void clearJoinedRoomAll();
    // Shows the floating entry while a room is joined, else takes it away.
    void updateSpellingGlobalEntry();
    // The ranking of the room `roomId`, through the presenter.
    void showRankDialog(qint64 roomId);

    // A counted edit of the open chapter. While the contest runs it goes out at once as one 1008
    // packet; while the connection is down or its login pending it is held. What was sent and not
    // yet vouched for by an answer of the peer (Socket::answeredSerial) is held again when the line
    // is lost, since a peer gone quiet reads nothing. The held sum goes out as one change after the
    // next login if the same contest still runs. Once the user has finished, nothing goes out.
    void syncChangedLength(qint64 changeValue);
    qint64 heldChangeValue() const { return held_ ? held_->value : 0; }
    // The sum of the changes sent that the peer has not vouched for yet.
    qint64 unansweredChangeValue() const;

    // The body keys of the room requests, in their order.
    static QString deviceUuid();
    qint64 joinedRoomId() const;

    static inline const QString exitReasonContestEnd = QStringLiteral("房间拼字结束");
    static inline const QString defaultExitReason = QStringLiteral("退出房间");

private:
    void onPacket(int command, const Json& data);
    void startCountdown();
    void countdownStep(quint64 serial, qint64 roomId, int n);
    void showRoomExit(const QString& reason);
    void showRefusal(const QString& message);
    void clearRoomInfo();
    void flushHeldChange();
    bool socketReady() const;
    void sendChange(qint64 roomId, qint64 value);
    void hold(qint64 roomId, qint64 value);
    void forgetAnswered();
    void onLineLost();
    void watchSocket();
    QCoro::Task<> rereadJoinedRoom();
    void after(int ms, std::function<void()> callback);

    // The state, in this order.
    std::optional<RoomEntity> notOverRoom_;
    bool isRoomDialogShowing_ = false;
    std::optional<RoomEntity> roomInfo_;
    QList<RoomMessageEntity> roomMessageList_;
    quint64 roomMessageCount_ = 0;
    quint64 roomMessageGeneration_ = 0;

    // The refusals shown lately, with when (monotonic).
    QHash<QString, qint64> refusalsShown_;

    struct HeldChange {
        qint64 roomId = 0;
        qint64 value = 0;
    };
    std::optional<HeldChange> held_;
    // Changes sent on the current line that its peer has not vouched for, oldest first: those sent
    // after one heartbeat share an entry, stamped with the serial of the last of them.
    struct SentChange {
        qint64 roomId = 0;
        qint64 value = 0;
        quint64 serial = 0;
    };
    std::deque<SentChange> unanswered_;
    QMetaObject::Connection lineLost_;
    // Moves on with every room record stored, so that a re-read does not overwrite a newer one.
    quint64 roomRecords_ = 0;

    int seatsComing_ = 0;

    // A countdown belongs to one start: a newer start or leaving the room moves this on, and an
    // older countdown stops at its next step.
    quint64 countdownSerial_ = 0;

    std::shared_ptr<SpellingPagePresenter> presenter_;
    Scheduler scheduler_;
    Timing timing_;
    QPointer<Socket> socket_;
    EventBus::Subscription packetSubscription_;
};
