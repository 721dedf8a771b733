/*
 * Builds the lobby page: a centred row of action buttons above a stacked layout with four pages,
 * of which one shows at a time. A button calls the page's logic object; when that emits changed,
 * redraw() reads its content() and fills and selects the matching page. The grid gets new cards on
 * each redraw, while the own-room card is made once and then updated in place. The constructor
 * builds the widgets, connects the signal and draws once before it calls start(), so a change
 * reported during start() finds a complete page.
 */
#include "pages/spelling/widgets/spelling_page.h"

#include "account/account.h"
#include "base/async.h"
#include "base/image_util.h"
#include "pages/spelling/widgets/spelling_room_card.h"
#include "platform/device_util.h"
#include "widget/empty_data_placeholder.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int gap = 15;
constexpr int cellStep = 415;
const QString emptyMessage = QStringLiteral("暂无拼字房");

// A 98 x 44 button of the top bar: the label in white on its picture.
class TopBarButton : public MouseHover {
public:
    TopBarButton(const QString& label, const QString& ground)
        : label_(label)
        , ground_(ImageUtil::resourcePath(ImageUtil::path(ground))) {
        setFixedSize(98, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        QFont f = pixelFont(font(), 14, QFont::Medium);
        setFont(f);
    }
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (isHovered())
            p.setOpacity(0.88);
        p.drawImage(QRectF(rect()), ground_);
        // Full opacity again before the label, so hovering fades the picture but not the text.
        p.setOpacity(1);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QString label_;
    QImage ground_;
};

// The scroll area takes ownership of `inner` and is itself returned without a parent, so the
// caller must put it into a layout. With a resizable widget the inner width follows the viewport,
// which is why no horizontal bar is needed.
QScrollArea* bareScroll(QWidget* inner) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setWidget(inner);
    return scroll;
}
} // namespace

SpellingRoomGrid::SpellingRoomGrid(QWidget* parent)
    : QWidget(parent) {
    // Tells layouts that the height depends on the width, so that they ask heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SpellingRoomGrid::setRooms(const QList<RoomEntity>& rooms,
                                const std::function<void(const RoomEntity&)>& tap) {
    qDeleteAll(cards_);
    cards_.clear();
    for (const RoomEntity& room : rooms) {
        auto* card = new SpellingRoomCard(room, this);
        // The lambda copies both `tap` and `room`, because the arguments may be gone by the time
        // of the tap. An empty `tap` is fine with an empty list, as redraw() passes it, since then
        // no card stores it.
        if (card->takesTaps())
            card->setOnTap([tap, room](QWidget*, QPoint) { tap(room); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
        cards_ << card;
    }
    // The number of rows may have changed while the width has not, so no resize event can be
    // relied on: the layout is told and the cards are placed here.
    updateGeometry();
    place();
}

int SpellingRoomGrid::heightForWidth(int width) const {
    const int columns = SpellingPageLogic::columnCount(width);
    // Rounds up: 5 cards in 2 columns give (5 + 1) / 2 = 3 rows and a height of 15 + 3 * 145 =
    // 450. Without cards there are 0 rows and only the top gap remains. The column count must be
    // at least 1.
    const int rows = (int(cards_.size()) + columns - 1) / columns;
    return gap + rows * (SpellingRoomCard::cardHeight + gap);
}

QSize SpellingRoomGrid::sizeHint() const {
    return {cellStep + gap, heightForWidth(cellStep + gap)};
}

void SpellingRoomGrid::resizeEvent(QResizeEvent*) {
    place();
}

void SpellingRoomGrid::place() {
    // At a width of 860 with 3 columns a card is (860 - 60) / 3 = 266 wide and the cards start at
    // 15, 296 and 577. The 2 px lost in the division widen the right margin.
    const int columns = SpellingPageLogic::columnCount(width());
    // The width left after the gaps, shared equally.
    const int cardWidth = std::max(1, (width() - gap * (columns + 1)) / columns);
    for (int i = 0; i < cards_.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        cards_[i]->setGeometry(gap + column * (cardWidth + gap),
                               gap + row * (SpellingRoomCard::cardHeight + gap), cardWidth,
                               SpellingRoomCard::cardHeight);
    }
    // The scroll area would otherwise squeeze the grid to the viewport's height instead of
    // scrolling. Setting this inside a resize settles, because the value depends on the width
    // alone.
    setMinimumHeight(heightForWidth(width()));
}

// `presenter_` is declared before `logic_` and so is set when its raw pointer is taken. The logic
// object is a child of the page.
SpellingPage::SpellingPage(std::shared_ptr<SpellingPagePresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , presenter_(std::move(presenter))
    , logic_(new SpellingPageLogic(presenter_.get(), this)) {
    setObjectName(QStringLiteral("拼字房间"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 41, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 15);
    bar->setSpacing(15);
    bar->addStretch(1);
    // Captures locals by reference, so it may only run inside this constructor. `buttons_` keeps
    // the order of the calls, which is the order from left to right.
    const auto add = [&](const QString& label, const QString& ground, std::function<void()> tap) {
        auto* button = new TopBarButton(label, ground);
        button->setOnTap([tap = std::move(tap)](QWidget*, QPoint) { tap(); });
        buttons_ << button;
        bar->addWidget(button);
    };
    const QString first = QStringLiteral("spelling/spelling_btn_bg_1");
    const QString second = QStringLiteral("spelling/spelling_btn_bg_2");
    add(QStringLiteral("创建房间"), first, [this] { logic_->createRoom(); });
    add(QStringLiteral("搜索房间"), first, [this] { logic_->searchRoom(); });
    add(QStringLiteral("自由匹配"), first, [this] { logic_->randomMatch(); });
    add(QStringLiteral("拼字记录"), second, [this] { logic_->showRecords(); });
    add(QStringLiteral("拼字规则"), second, [this] { logic_->openRules(); });
    add(QStringLiteral("刷新"), second,
        [this] { fireAndForget(logic_->refreshButton(), QStringLiteral("拼字房间: 刷新")); });
    // With the stretch added before the buttons, this one keeps them centred.
    bar->addStretch(1);
    column->addLayout(bar);

    // In the page's layout before any widget goes in: a widget added to a layout without a parent
    // is shown as a window of its own.
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    signedOut_ = new EmptyDataPlaceholder(QStringLiteral("单机模式不能参加拼字"));
    stack_->addWidget(signedOut_);
    ownArea_ = new QWidget;
    ownColumn_ = new QVBoxLayout(ownArea_);
    ownColumn_->setContentsMargins(gap, gap, gap, gap);
    ownColumn_->setSpacing(0);
    // Stays below the card, which redraw() inserts at index 0, and takes up the spare height.
    ownColumn_->addStretch(1);
    stack_->addWidget(ownArea_);
    empty_ = new EmptyDataPlaceholder(emptyMessage);
    stack_->addWidget(empty_);
    grid_ = new SpellingRoomGrid;
    // The fourth page, index 3. redraw() selects it by that number because the wrapping scroll
    // area is not kept in a member; a page added before it would shift the index.
    stack_->addWidget(bareScroll(grid_));

    connect(logic_, &SpellingPageLogic::changed, this, &SpellingPage::redraw);
    redraw();
    logic_->start();
}

SpellingPage::~SpellingPage() = default;

MouseHover* SpellingPage::topButton(const QString& label) const {
    // The cast holds because `buttons_` is filled only with TopBarButton objects.
    for (auto* button : buttons_)
        if (static_cast<TopBarButton*>(button)->label() == label)
            return button;
    return nullptr;
}

QStringList SpellingPage::topButtonLabels() const {
    QStringList out;
    for (auto* button : buttons_)
        out << static_cast<TopBarButton*>(button)->label();
    return out;
}

SpellingOwnRoomCard* SpellingPage::ownRoomCard() const {
    // The card outlives its turn on screen, so the pointer alone does not tell whether it shows.
    return ownCard_ && stack_->currentWidget() == ownArea_ ? ownCard_ : nullptr;
}

QString SpellingPage::placeholderText() const {
    // Matches either placeholder page; for the other pages the cast gives null.
    if (auto* placeholder = qobject_cast<EmptyDataPlaceholder*>(stack_->currentWidget()))
        return placeholder->message();
    return {};
}

void SpellingPage::redraw() {
    const auto content = logic_->content();
    if (content != SpellingPageLogic::Content::ownRoom && ownCard_)
        ownCard_->hide();
    switch (content) {
    case SpellingPageLogic::Content::signedOut:
        // Drops the cards of a list that is no longer shown; the other branches without a room
        // list do the same.
        grid_->setRooms({}, {});
        stack_->setCurrentWidget(signedOut_);
        break;
    case SpellingPageLogic::Content::ownRoom: {
        grid_->setRooms({}, {});
        const auto& user = Account::_getInstance().user;
        // Without a user or an id the seat is looked up with id 0.
        const qint64 userId = user ? user->id.value_or(0) : 0;
        // One card, shown again with each report: the server may announce list changes by the
        // thousand, and a card per report would pile up faster than they are freed.
        if (ownCard_) {
            ownCard_->setRoom(*logic_->ownRoom(), userId, DeviceUtil::instance().deviceUuid);
        } else {
            // The callback is stored in the card, so it checks that the logic object still exists
            // when the button is tapped.
            QPointer<SpellingPageLogic> logic(logic_);
            ownCard_ = new SpellingOwnRoomCard(
                *logic_->ownRoom(), userId, DeviceUtil::instance().deviceUuid, [logic] {
                    if (logic)
                        fireAndForget(logic->enterOwnRoom(), QStringLiteral("拼字房间: enter"));
                });
            ownCard_->setMaximumWidth(SpellingOwnRoomCard::maxWidth);
            ownColumn_->insertWidget(0, ownCard_, 0, Qt::AlignHCenter | Qt::AlignTop);
        }
        // An earlier redraw with other content may have hidden the card.
        ownCard_->show();
        stack_->setCurrentWidget(ownArea_);
        break;
    }
    case SpellingPageLogic::Content::empty:
    case SpellingPageLogic::Content::unreachable:
        grid_->setRooms({}, {});
        // Both cases share one placeholder, so the message is set each time and a past failure
        // text cannot linger.
        empty_->setMessage(content == SpellingPageLogic::Content::empty ? emptyMessage : logic_->failure());
        stack_->setCurrentWidget(empty_);
        break;
    case SpellingPageLogic::Content::rooms: {
        QPointer<SpellingPageLogic> logic(logic_);
        grid_->setRooms(logic_->rooms(), [logic](const RoomEntity& room) {
            if (logic)
                fireAndForget(logic->tryJoinRoom(room), QStringLiteral("拼字房间: join"));
        });
        stack_->setCurrentIndex(3);
        break;
    }
    }
}
