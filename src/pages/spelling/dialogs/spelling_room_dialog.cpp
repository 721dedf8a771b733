/*
 * Builds the joined room's window and keeps it in step with the session. SpellingRoomDialog::show
 * sizes a SpellingRoomContent and puts it on the overlay; the content lays out its widgets once,
 * then redraws from SpellingRoomLogic and the session. A room update or the logic's changed signal
 * runs refresh over title, members, chat and buttons, while a message event runs syncMessages
 * alone. Taps go back through the logic as detached coroutines. These and the alert and menu
 * callbacks can outlive the window, so they hold QPointers or their own copies, and those that use
 * such a pointer test it first.
 */
#include "pages/spelling/dialogs/spelling_room_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "event/events.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/logics/spelling_room_logic.h"
#include "platform/pc_screen_util.h"
#include "widget/cached_image.h"
#include "widget/content_dialog_frame.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Replaces the accent colour's own alpha. The colour is looked up on each call, so painting code
// that calls this picks up a changed accent at its next paint.
QColor blue(int alpha = 255) {
    QColor c = accentColor();
    c.setAlpha(alpha);
    return c;
}

// A rounded pill button with white text.
class PillButton : public MouseHover {
public:
    // The width is measured once, with the same 12 px font that paintEvent uses, plus 14 px on
    // each side to match the corner radius. `active` chooses only the cursor here; the fill comes
    // from `colour`, so a caller passes a matching pair.
    PillButton(const QString& text, std::function<QColor()> colour, bool active, QWidget* parent = nullptr)
        : MouseHover(parent)
        , text_(text)
        , colour_(std::move(colour)) {
        setFixedHeight(28);
        setFixedWidth(QFontMetrics(pixelFont(font(), 12)).horizontalAdvance(text) + 28);
        setAccessibleName(text);
        setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Asked for at every paint instead of being stored, so a theme change needs a repaint and
        // not a new button.
        p.setBrush(colour_());
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        p.setFont(pixelFont(font(), 12));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<QColor()> colour_;
};

// A seat of the members panel: avatar (or "+"), badge and name.
class MemberCell : public MouseHover {
public:
    MemberCell(const SpellingRoomLogic::Cell& cell, QWidget* parent = nullptr)
        : MouseHover(parent) {
        setFixedHeight(int(SpellingRoomLogic::rowHeight));
        setCell(cell);
    }
    const SpellingRoomLogic::Cell& cell() const { return cell_; }

    // Shows another seat in place; an avatar it already shows is not loaded again.
    void setCell(const SpellingRoomLogic::Cell& cell) {
        // Copied first, because the tap handler and paintEvent read cell_ later, long after the
        // caller's list of cells is gone.
        cell_ = cell;
        setAccessibleName(cell.member ? cell.name : QStringLiteral("邀请"));
        if (cell.member) {
            // A member without an avatar gives an empty path and still gets an image widget; only
            // an empty seat has none, and there paintEvent draws the plus.
            const QString path = cell.member->userAvatar.value_or(QString());
            if (!avatar_) {
                avatar_ = new CachedImage(path, this);
                avatar_->setImageSize(40, 40);
                // The image covers part of the cell. Without this it would take the mouse events
                // itself, and hover and taps over the avatar would miss the cell.
                avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
                // An avatar can be created long after the cell was laid out, when a member takes
                // an empty seat. No resize follows then, so it has to be placed here.
                placeAvatar();
                avatar_->show();
            } else if (avatar_->path() != path) {
                avatar_->setPath(path);
            }
        } else if (avatar_) {
            delete avatar_;
            // placeAvatar and the next setCell use this pointer to tell whether an image exists,
            // so it must not keep the deleted address.
            avatar_ = nullptr;
        }
        // The same two cases that the tap handler in rebuildMembers acts on: an empty seat
        // invites, a kickable member can be removed. Keep the two in step.
        if (cell.kickable || !cell.member)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }

protected:
    // The 40 px circle shared by the avatar and the empty seat's outline, so both sit in the same
    // place. A cell 80 px wide has it from x 20 to 60 and y 14 to 54.
    QRectF circle() const { return {width() / 2.0 - 20, 14, 40, 40}; }
    void resizeEvent(QResizeEvent* e) override {
        MouseHover::resizeEvent(e);
        placeAvatar();
    }
    void placeAvatar() {
        if (avatar_) {
            avatar_->setGeometry(circle().toRect());
            // The mask is in the image's own coordinates, hence the origin at 0, 0. Its size must
            // follow circle() and the image size set in setCell.
            avatar_->setMask(QRegion(0, 0, 40, 40, QRegion::Ellipse));
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF c = circle();
        if (!cell_.member) {
            p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
            p.setBrush(ThemeUtil::pageBgColor());
            p.drawEllipse(c);
            // Rendered for the screen's pixel ratio and then drawn into an 18 px logical square
            // around the centre, so the plus stays sharp on scaled displays.
            const QImage plus = SvgAssetWidget::render(QStringLiteral("assets/svgs/plus.svg"), 18,
                                                       ThemeUtil::subtitleColor(), devicePixelRatioF());
            p.drawImage(QRectF(c.center().x() - 9, c.center().y() - 9, 18, 18), plus);
        }
        const QFont f = pixelFont(font(), 10);
        p.setFont(f);
        const QFontMetrics fm(f);
        if (!cell_.badge.isEmpty()) {
            const qreal w = fm.horizontalAdvance(cell_.badge) + 8;
            // With the circle's top at 14, the badge runs from y 1 to 17, so it overlaps the top
            // of the avatar's square by 3 px. Its width follows the text, with 4 px on each side.
            const QRectF badge(c.left() - 5, c.top() - 5 - 8, w, 16);
            p.setBrush(ThemeUtil::containerColor());
            p.setPen(QPen(blue(128), 1));
            p.drawRoundedRect(badge, 5, 5);
            p.setPen(blue());
            p.drawText(badge, Qt::AlignCenter, cell_.badge);
        }
        p.setPen(cell_.member ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor());
        // Starts 4 px below the circle, at y 58, and ends at 74. The row height has to leave room
        // for that, and a longer name is cut with an ellipsis.
        const QRectF name(2, c.bottom() + 4, width() - 4, 16);
        p.drawText(name, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(cell_.name, Qt::ElideRight, int(name.width())));
    }

private:
    SpellingRoomLogic::Cell cell_;
    CachedImage* avatar_ = nullptr;
};

QWidget* separator() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget does not paint its Window colour by itself; without this the line would
    // be invisible.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, ThemeUtil::containerSeparatorColor());
    line->setPalette(pal);
    return line;
}
} // namespace

// The order at the end matters: refresh uses the title, menu button, grid, chat list and both
// button rows without null checks, so it may run only after all of them are created. logic_ is a
// child of this widget and dies with it.
SpellingRoomContent::SpellingRoomContent(SpellingLogic* session, SpellingUpdateRoomDialog::Opener updateRoom,
                                         QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , updateRoom_(std::move(updateRoom))
    , logic_(new SpellingRoomLogic(session, this)) {
    auto* column = new QVBoxLayout(this);
    // The layout keeps its widgets out of the shadow's strip around the card. paintEvent insets
    // the card by the same margin, and show adds it twice to the size; the three must agree.
    const int m = DialogCard::shadowMargin;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(0);

    auto* closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(0, 0, 0, 0);
    closeRow->addStretch(1);
    auto* cross = new DialogCloseCross;
    cross->setAccessibleName(QStringLiteral("关闭"));
    closeRow->addWidget(cross);
    column->addLayout(closeRow);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(15, 0, 15, 0);
    title_ = new ThemedLabel({}, 14, [] { return ThemeUtil::titleColor(); });
    title_->setWeight(QFont::Medium);
    title_->setFixedHeight(40);
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    more_ = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/more.svg"), 16,
                                              [] { return ThemeUtil::titleColor(); }),
                           nullptr);
    more_->setFixedSize(30, 30);
    more_->setCursor(Qt::PointingHandCursor);
    more_->setAccessibleName(QStringLiteral("更多"));
    more_->setOnTap([this](QWidget*, QPoint) { openMenu(); });
    titleRow->addWidget(more_);
    column->addLayout(titleRow);

    membersScroll_ = new QScrollArea;
    membersScroll_->setFrameShape(QFrame::NoFrame);
    membersScroll_->setWidgetResizable(true);
    membersScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Collapsed, the panel shows one row; the toggle below shows them all, and the wheel scrolls.
    // A scroll bar would only narrow the grid.
    membersScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    membersGrid_ = new QWidget;
    cells_ = new QGridLayout(membersGrid_);
    cells_->setContentsMargins(10, 0, 10, 0);
    cells_->setSpacing(0);
    membersScroll_->setWidget(membersGrid_);
    // QScrollArea::setWidget turns on background filling for its widget, so both calls have to
    // come after it. With filling off, the card painted by paintEvent shows through.
    membersScroll_->viewport()->setAutoFillBackground(false);
    membersGrid_->setAutoFillBackground(false);
    column->addWidget(membersScroll_);
    column->addWidget(separator());
    auto* summaryBox = new QWidget;
    summaryBox->setFixedHeight(30);
    summary_ = new QHBoxLayout(summaryBox);
    summary_->setContentsMargins(15, 0, 15, 0);
    summary_->setSpacing(0);
    column->addWidget(summaryBox);

    chatArea_ = new QScrollArea;
    chatArea_->setFrameShape(QFrame::NoFrame);
    chatArea_->setWidgetResizable(true);
    chatArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(chatArea_);
    chatList_ = new SpellingChatList;
    chatArea_->setWidget(chatList_);
    chatArea_->viewport()->setAutoFillBackground(false);
    // The only stretching item in the column, so the chat gives up height when the members panel
    // expands and gets it back when it collapses.
    column->addWidget(chatArea_, 1);
    // One jump to the end after a burst of lines, not one per line.
    chatScroll_.setSingleShot(true);
    // The delay also lets the new lines be laid out before the bar's maximum is read; read at
    // once, it could still be the old one.
    chatScroll_.setInterval(chatScrollDelayMs);
    connect(&chatScroll_, &QTimer::timeout, this, [this] {
        if (chatArea_->isVisible())
            chatArea_->verticalScrollBar()->setValue(chatArea_->verticalScrollBar()->maximum());
    });

    auto* actionBox = new QWidget;
    actionBox->setFixedHeight(40);
    actions_ = new QHBoxLayout(actionBox);
    actions_->setContentsMargins(15, 0, 15, 0);
    actions_->setSpacing(8);
    column->addWidget(actionBox);

    auto* inputBox = new QWidget;
    inputBox->setFixedHeight(50);
    auto* inputRow = new QHBoxLayout(inputBox);
    inputRow->setContentsMargins(15, 5, 10, 10);
    input_ = new QLineEdit;
    input_->setPlaceholderText(QStringLiteral("请输入消息"));
    input_->setAccessibleName(QStringLiteral("请输入消息"));
    input_->setFont(pixelFont(input_->font(), 14));
    input_->setFrame(false);
    connect(input_, &QLineEdit::returnPressed, this, &SpellingRoomContent::send);
    inputRow->addWidget(input_, 1);
    auto* sendButton = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/send.svg"), 24,
                                                         [] { return ThemeUtil::subtitleColor(); }),
                                      nullptr);
    sendButton->setFixedSize(34, 34);
    sendButton->setCursor(Qt::PointingHandCursor);
    sendButton->setAccessibleName(QStringLiteral("发送"));
    sendButton->setOnTap([this](QWidget*, QPoint) { send(); });
    inputRow->addWidget(sendButton);
    column->addWidget(inputBox);

    connect(logic_, &SpellingRoomLogic::changed, this, &SpellingRoomContent::refresh);
    // The handler captures this, so the subscription must not outlive the widget; the destructor
    // cancels it.
    roomSub_ = eventBus().on<RoomEvent>([this](const RoomEvent& event) {
        switch (event.type) {
        case RoomEventType::updateRoomInfo:
        case RoomEventType::roomStartPkCountdownStart:
            refresh();
            break;
        case RoomEventType::updateMessageList:
            // A line changes the chat alone: the members and the buttons stay as they are.
            syncMessages();
            // Starting a running timer would begin its wait again, and lines arriving faster than
            // every 250 ms would keep putting off the jump. As it stands, lines at 0, 100 and 200
            // ms give one jump at 250 ms.
            if (!chatScroll_.isActive())
                chatScroll_.start();
            break;
        case RoomEventType::roomStartPkCountdownEnd:
        case RoomEventType::roomExit:
            // Null when the content is not on an overlay, and then there is nothing to close.
            if (OverlayHost* host = OverlayHost::holding(this))
                SpellingRoomDialog::close(*host);
            break;
        }
    });

    if (session_) {
        // The flag is set before the global entry is updated, so that the update already sees the
        // window as showing. The destructor undoes this in the same order.
        session_->setRoomDialogShowing(true);
        session_->updateSpellingGlobalEntry();
    }
    eventBus().fire(RoomListNeedUpdateEvent{});
    refresh();
}

SpellingRoomContent::~SpellingRoomContent() {
    // Cancelled first, so that a room event raised by the calls below cannot reach a widget that
    // is being torn down.
    roomSub_.cancel();
    if (session_) {
        session_->setRoomDialogShowing(false);
        session_->updateSpellingGlobalEntry();
    }
    eventBus().fire(RoomListNeedUpdateEvent{});
}

void SpellingRoomContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int m = DialogCard::shadowMargin;
    DialogCard::paintCardBackground(p, QRectF(rect()).adjusted(m, m, -m, -m));
}

// Safe to repeat, since each part is brought to the present state and not added to. Without a
// session the room number reads 0, the menu button is hidden and the chat is emptied.
void SpellingRoomContent::refresh() {
    const qint64 id = session_ ? session_->joinedRoomId() : 0;
    title_->setText(QStringLiteral("房间号:") + QString::number(id));
    more_->setVisible(session_ && session_->roomInfo());
    rebuildMembers();
    syncMessages();
    rebuildActions();
}

void SpellingRoomContent::rebuildMembers() {
    // A room update (a join, a ready) changes a seat or two: only those are drawn again, and the
    // others keep their widgets and their avatars.
    const auto cells = logic_->cells();
    const qsizetype n = cells.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Widgets are matched to cells by index, not by user. When the list goes from 6 cells to
        // 4, widgets 0 to 3 are compared and changed where needed, and the last two are removed
        // below.
        if (i < memberCells_.size()) {
            // The cast holds because this method alone fills memberCells_, and only with
            // MemberCell.
            auto* shown = static_cast<MemberCell*>(memberCells_[i]);
            if (!shown->cell().showsSameAs(cells[i]))
                shown->setCell(cells[i]);
            continue;
        }
        auto* cell = new MemberCell(cells[i]);
        cell->setOnTap([this, cell](QWidget*, QPoint) {
            if (!session_)
                return;
            // Read at the moment of the tap: the widget may have been given another seat since it
            // was built, so the handler must not capture the cell's first data.
            const SpellingRoomLogic::Cell& data = cell->cell();
            if (!data.member) {
                if (!session_->isRunning())
                    copyInvitation();
            } else if (data.kickable) {
                askKick(data.member->userId.value_or(0));
            }
        });
        // Fills the grid row by row. If a row held 5 cells, index 7 would go to row 1, column 2.
        cells_->addWidget(cell, int(i / SpellingRoomLogic::cellsPerRow),
                          int(i % SpellingRoomLogic::cellsPerRow));
        memberCells_ << cell;
        ++memberCellsBuilt_;
    }
    while (memberCells_.size() > n) {
        QWidget* extra = memberCells_.takeLast();
        cells_->removeWidget(extra);
        // Leaving the layout does not hide a widget, and deleteLater waits for the event loop, so
        // without this the old cell would stay on screen until then. The delayed delete also
        // spares a cell that is still handling an event.
        extra->hide();
        extra->deleteLater();
    }
    // Equal stretch for empty columns too; otherwise a few members would spread over the whole
    // width and not line up as seats.
    for (int c = 0; c < SpellingRoomLogic::cellsPerRow; ++c)
        cells_->setColumnStretch(c, 1);
    membersScroll_->setFixedHeight(int(logic_->panelHeight()));

    ContentDialogFrame::clear(summary_);
    // Worked out for the time of this refresh. The stretches on both sides centre the texts, and
    // the toggle, added after the second one, ends up at the right edge.
    const auto s = logic_->summary(Clock::now());
    summary_->addStretch(1);
    auto grey = [] { return ThemeUtil::subtitleColor(); };
    summary_->addWidget(new ThemedLabel(s.before, 12, grey));
    if (!s.time.isEmpty())
        summary_->addWidget(new ThemedLabel(s.time, 12, [] { return ThemeUtil::titleColor(); }));
    if (!s.after.isEmpty())
        summary_->addWidget(new ThemedLabel(s.after, 12, grey));
    summary_->addStretch(1);
    if (logic_->rowCount() > 1) {
        const QString text = logic_->isExpand() ? QStringLiteral("收起 ▴") : QStringLiteral("下拉 ▾");
        auto* toggle = new MouseHover(new ThemedLabel(text, 10, [] { return blue(); }), nullptr);
        toggle->setAccessibleName(logic_->isExpand() ? QStringLiteral("收起") : QStringLiteral("下拉"));
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setOnTap([this](QWidget*, QPoint) { logic_->toggleExpand(); });
        summary_->addWidget(toggle);
    }
}

QList<SpellingRoomContent::MessageView> SpellingRoomContent::messageViews() const {
    return chatList_->lines();
}

// Brings the drawn chat up to the session's. The session's count is compared with how far this
// widget has drawn, while its list may hold fewer lines than were counted.
void SpellingRoomContent::syncMessages() {
    if (!session_) {
        chatList_->clear();
        return;
    }
    const QList<RoomMessageEntity>& list = session_->roomMessageList();
    // A new generation or a smaller count means the drawn lines do not continue into the present
    // list, so drawing starts over. It also keeps the unsigned subtraction below from wrapping
    // round to a huge number.
    if (session_->roomMessageGeneration() != shownGeneration_ || session_->roomMessageCount() < shownCount_) {
        chatList_->clear();
        shownGeneration_ = session_->roomMessageGeneration();
        shownCount_ = 0;
    }
    // Only the lines added since the last look, and of those only the ones the session still keeps.
    const quint64 added = session_->roomMessageCount() - shownCount_;
    // With 120 lines drawn, a count of 125 and 100 lines kept, 5 are new and indices 95 to 99 are
    // appended. Had the count been 300, the 180 added would be limited to the 100 kept, starting
    // at index 0.
    const qsizetype fresh = qsizetype(std::min<quint64>(added, quint64(list.size())));
    for (qsizetype i = list.size() - fresh; i < list.size(); ++i) {
        const RoomMessageEntity& message = list[i];
        MessageView view;
        view.content = message.content.value_or(QString());
        view.notice = !SpellingRoomLogic::isChatLine(message);
        if (!view.notice) {
            view.sender = SpellingRoomLogic::senderName(message);
            view.own = logic_->isOwnMessage(message);
            view.avatar = message.fromUser ? message.fromUser->avatar.value_or(QString()) : QString();
        }
        chatList_->append(view);
    }
    // Set to the full count even if some lines were skipped above: those have left the session's
    // list and cannot be drawn later.
    shownCount_ = session_->roomMessageCount();
    // Drops the oldest drawn lines that the session no longer keeps. In the example, 100 drawn
    // plus 5 new against 100 kept removes 5.
    chatList_->removeFirst(chatList_->count() - int(list.size()));
}

void SpellingRoomContent::rebuildActions() {
    ContentDialogFrame::clear(actions_);
    const auto a = logic_->actions();
    // Nothing to tell and no ready or start to offer: the row stays empty but keeps its fixed
    // height, so the chat above does not jump.
    if (a.statusText.isEmpty() && !a.start && !a.ready)
        return;
    actions_->addWidget(new ThemedLabel(a.statusText, 12, [] { return ThemeUtil::subtitleColor(); }));
    actions_->addStretch(1);
    if (a.urge) {
        auto* urge = new PillButton(
            QStringLiteral("催促房主"), [] { return QColor(0xFF, 0x98, 0x00); }, true);
        urge->setOnTap(
            [this](QWidget*, QPoint) { fireAndForget(logic_->urge(), QStringLiteral("room.urge")); });
        actions_->addWidget(urge);
    }
    if (a.ready) {
        auto* ready = new PillButton(
            a.readyText, [] { return blue(); }, true);
        ready->setOnTap([this](QWidget*, QPoint) {
            fireAndForget(logic_->toggleReady(), QStringLiteral("room.prepare"));
        });
        actions_->addWidget(ready);
    }
    if (a.start) {
        // Copied out because the colour function runs at later paints, when `a` no longer exists.
        const bool enabled = a.startEnabled;
        auto* start = new PillButton(
            QStringLiteral("开始拼字"),
            [enabled] { return enabled ? blue() : ThemeUtil::containerShadowColor(); }, enabled);
        start->setOnTap(
            [this](QWidget*, QPoint) { fireAndForget(logic_->start(), QStringLiteral("room.start")); });
        actions_->addWidget(start);
    }
}

void SpellingRoomContent::send() {
    // The text is cleared only when sendChat accepts it, so a refused message stays in the box for
    // another try.
    if (logic_->sendChat(input_->text()))
        input_->clear();
}

void SpellingRoomContent::copyInvitation() {
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(logic_->invitationText());
    HUDUtil::showToast(QStringLiteral("已拷贝邀请链接"));
}

void SpellingRoomContent::askKick(qint64 userId) {
    CustomAlertDialog alert;
    alert.content =
        QStringLiteral("是否要将未准备的用户") + QString::number(userId) + QStringLiteral("踢出房间");
    // The alert can still be open when the room window, and logic_ with it, is gone; confirming
    // then does nothing.
    QPointer<SpellingRoomLogic> logic = logic_;
    alert.confirmCallback = [logic, userId] {
        if (logic)
            fireAndForget(logic->kickOut(userId), QStringLiteral("room.kickOut"));
    };
    showOnHostOf(this, alert);
}

void SpellingRoomContent::confirmExit() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("退出房间");
    alert.content = logic_->exitConfirmText();
    QPointer<SpellingLogic> session = session_;
    // Holds the session and the host, not this widget or logic_, so leaving still works if the
    // window closes while the alert is open. The host is looked up now, while this widget is
    // certainly alive.
    alert.confirmCallback = [session, host = QPointer<OverlayHost>(OverlayHost::holding(this))] {
        if (!session)
            return;
        // Takes its pointers as parameters, which are copied into the coroutine's frame. Captures
        // would live in the lambda object, which is gone once the callback returns while the
        // request is still waiting.
        auto exit = [](QPointer<SpellingLogic> s, QPointer<OverlayHost> on) -> QCoro::Task<> {
            // A logic of its own, kept in the coroutine's frame until the answer comes, because
            // the window's logic_ may be deleted in the meantime.
            SpellingRoomLogic logic(s);
            auto request = logic.exit();
            // The window closes only after a successful exit; on failure it stays open with the
            // room still shown.
            if (co_await std::move(request) && on)
                SpellingRoomDialog::close(*on);
        };
        fireAndForget(exit(session, host), QStringLiteral("room.exit"));
    };
    showOnHostOf(this, alert);
}

void SpellingRoomContent::openMenu() {
    CustomPopoverMenu menu;
    menu.target = more_;
    menu.position = [](QPoint corner, QSize) { return corner + QPoint(-52, -20); };
    QPointer<SpellingRoomContent> self(this);
    for (const QString& item : logic_->menuItems()) {
        CustomPopoverMenuItem row;
        row.text = item;
        // Rows are told apart by their text, which must match menuItems() exactly. Any text not
        // matched here falls to the last branch and becomes the red exit row, so a new menu item
        // needs a branch of its own.
        if (item == QStringLiteral("修改房间")) {
            row.action = [self] {
                if (!self || !self->session_)
                    return;
                QPointer<SpellingLogic> session = self->session_;
                auto edit = [](QPointer<SpellingLogic> s,
                               SpellingUpdateRoomDialog::Opener open) -> QCoro::Task<> {
                    if (!s)
                        co_return;
                    auto read = s->getRoomInfo(s->joinedRoomId());
                    const std::optional<RoomEntity> room = co_await std::move(read);
                    // Tested again because the session may have been destroyed during the wait. A
                    // failed read or an empty opener also ends here without opening the form.
                    if (!room || !s || !open)
                        co_return;
                    // The form may be submitted much later, so its callback holds a guarded
                    // pointer to the session and does not depend on the room window.
                    open(*room, [s](RoomEntity updated) {
                        if (s)
                            s->updateRoomInfo(std::move(updated));
                    });
                };
                fireAndForget(edit(session, self->updateRoom_), QStringLiteral("room.edit"));
            };
        } else if (item == QStringLiteral("邀请好友")) {
            row.action = [self] {
                if (self)
                    self->copyInvitation();
            };
        } else {
            row.color = QColor::fromRgba(ThemeUtil::redAccentColor);
            row.action = [self] {
                if (self)
                    self->confirmExit();
            };
        }
        menu.items << row;
    }
    showOnHostOf(this, menu);
}

namespace {
// One id for all hosts. It is not reset on closing; show asks the host whether the entry is still
// open before relying on it.
OverlayHost::EntryId openEntry = 0;
} // namespace

quint64 SpellingRoomDialog::show(OverlayHost& overlay, SpellingUpdateRoomDialog::Opener updateRoom) {
    OverlayHost* host = &overlay;
    SpellingLogic* session = SpellingLogic::find();
    if (!session)
        return 0;
    // One overlay at a time: an open one stays (replacing it would let the old one's close clear
    // the session's flag after the new one set it).
    if (openEntry && host->isOpen(openEntry))
        return openEntry;
    auto* content = new SpellingRoomContent(session, std::move(updateRoom));
    const int m = DialogCard::shadowMargin;
    // Between 300 and 400 px, leaving 40 px of the host free where possible, plus the shadow on
    // both sides. A host of 360 gives 320, one of 800 gives 400, and one of 320 gives 300.
    content->setFixedWidth(std::min(400, std::max(300, host->width() - 40)) + 2 * m);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // 560 is the fallback for when no positive maximum height is known.
    content->setFixedHeight((height > 0 ? height : 560) + 2 * m);
    DialogOptions options;
    // A click beside the card does not close the window, but going back does.
    options.clickMaskDismiss = false;
    options.backDismiss = true;
    options.keepSingle = true;
    options.tag = tag;
    options.animation = OverlayAnimation::fade;
    openEntry = host->showDialog(content, options);
    return openEntry;
}

void SpellingRoomDialog::close(OverlayHost& host) {
    // Closes by tag, so callers need only the host and not the entry id. The close runs detached;
    // the window may still be there when this returns.
    fireAndForget(host.close(tag), QStringLiteral("room.close"));
}
