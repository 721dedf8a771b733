#pragma once

#include "event/event_bus.h"
#include "pages/spelling/dialogs/spelling_chat_list.h"
#include "pages/spelling/dialogs/spelling_update_room_dialog.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class MouseHover;
class OverlayHost;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class SpellingLogic;
class SpellingRoomLogic;
class ThemedLabel;

// The window of the joined room: members, chat, ready and start, the chat input and the room menu.
// Closing it only hides it; the room stays joined.
struct SpellingRoomDialog {
    static inline const QString tag = QStringLiteral("roomDialog");

    // The overlay entry on `host`, 0 without a joined room. The owner's "修改房间" opens the room
    // settings form through `updateRoom`.
    static quint64 show(OverlayHost& host, SpellingUpdateRoomDialog::Opener updateRoom);
    static void close(OverlayHost& host);
};

// The overlay's content (public for the tests that look at it).
class SpellingRoomContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int chatScrollDelayMs = 250;

    SpellingRoomContent(SpellingLogic* session, SpellingUpdateRoomDialog::Opener updateRoom,
                        QWidget* parent = nullptr);
    ~SpellingRoomContent() override;

    SpellingRoomLogic* logic() const { return logic_; }
    QLineEdit* input() const { return input_; }
    QScrollArea* chatArea() const { return chatArea_; }
    QScrollArea* membersPanel() const { return membersScroll_; }
    SpellingChatList* chatList() const { return chatList_; }
    // How many seat cells were built since it opened (a room update rebuilds only changed ones).
    int memberCellsBuilt() const { return memberCellsBuilt_; }
    // The chat rows as drawn: sender ("" for a notice), content, own.
    using MessageView = SpellingChatLine;
    QList<MessageView> messageViews() const;

    void refresh();
    void send();
    void openMenu();
    void copyInvitation();
    void confirmExit();
    void askKick(qint64 userId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMembers();
    void syncMessages();
    void rebuildActions();

    QPointer<SpellingLogic> session_;
    SpellingUpdateRoomDialog::Opener updateRoom_;
    SpellingRoomLogic* logic_;
    EventBus::Subscription roomSub_;
    ThemedLabel* title_ = nullptr;
    MouseHover* more_ = nullptr;
    QScrollArea* membersScroll_ = nullptr;
    QWidget* membersGrid_ = nullptr;
    QGridLayout* cells_ = nullptr;
    QList<QWidget*> memberCells_;
    int memberCellsBuilt_ = 0;
    QHBoxLayout* summary_ = nullptr;
    QScrollArea* chatArea_ = nullptr;
    SpellingChatList* chatList_ = nullptr;
    // The session's chat as far as it is drawn (see SpellingLogic::roomMessageCount).
    quint64 shownGeneration_ = 0;
    quint64 shownCount_ = 0;
    QTimer chatScroll_;
    QHBoxLayout* actions_ = nullptr;
    QLineEdit* input_ = nullptr;
};
