/*
 * Shows the find-and-replace box and turns clicks and drags into calls on EditorSearchBoxLogic.
 * The logic's changed signal leads to refresh(), which shows or hides the box, places it and
 * updates the counter and buttons. The box's place is stored in the logic: placement() reads it
 * into a SearchBoxPlacement, one step is computed on that, store() writes it back and move()
 * applies it. Page resizes arrive through an event filter and take the same path.
 */
#include "pages/book/widgets/editor_search_box_widget.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/widgets/search_text_field.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/rounded_fill.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
bool hasHits(const EditorSearchBoxLogic* logic) {
    return logic && !logic->searchHits().isEmpty();
}

// Hits alone are not enough for a single replacement: the index must also point at one. With three
// hits, 0 to 2 pass, while -1 and 3 do not.
bool hasCurrentHit(const EditorSearchBoxLogic* logic) {
    return hasHits(logic) && logic->currentIndex() >= 0 && logic->currentIndex() < logic->searchHits().size();
}

// A button of the box: enabled by a rule read at paint and click time, so a click on a disabled
// one changes nothing.
class BoxButton : public MouseHover {
public:
    BoxButton(std::function<bool()> enabled, std::function<void()> action)
        : enabled_(std::move(enabled))
        , action_(std::move(action)) {
        setOnTap([this](QWidget*, QPoint) {
            if (enabled_())
                action_();
        });
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    bool isActive() const { return enabled_(); }
    // Nothing signals that the rule's answer has changed, so the owner calls this after each
    // change. The cursor is set here and not at paint time, and would otherwise stay as it was.
    void refreshLook() {
        setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

private:
    std::function<bool()> enabled_;
    std::function<void()> action_;
};

// "替换" and "替换全部": white text on the title colour, the subtitle colour while disabled.
class TextButton : public BoxButton {
public:
    TextButton(const QString& text, std::function<bool()> enabled, std::function<void()> action)
        : BoxButton(std::move(enabled), std::move(action))
        , text_(text) {
        setAccessibleName(text);
        // The font comes first because the width below is measured with it: a text 24 pixels wide
        // gives a button of 44.
        setFont(pixelSized(font(), 12));
        setFixedSize(fontMetrics().horizontalAdvance(text_) + 20, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5,
                        isActive() ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor());
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The arrows: the icon in the title colour on the page colour while hovered; grey and flat while
// disabled.
class ArrowButton : public BoxButton {
public:
    ArrowButton(const QString& icon, std::function<bool()> enabled, std::function<void()> action)
        : BoxButton(std::move(enabled), std::move(action))
        , icon_(icon) {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool active = isActive();
        if (active && isHovered())
            fillRoundedRect(p, QRectF(rect()), 5, ThemeUtil::pageBgColor());
        // Rendered for the screen's pixel ratio on each paint, so a theme change or a move to
        // another screen needs only a repaint.
        const QImage img = SvgAssetWidget::render(
            icon_, 20, active ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor(), devicePixelRatioF());
        p.drawImage(SvgAssetWidget::iconRect(size(), QSizeF(20, 20), 20), img);
    }

private:
    QString icon_;
};

// The close cross of the card (34 x 34, the page colour while hovered).
class CloseCross : public MouseHover {
public:
    explicit CloseCross(std::function<void()> action) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setOnTap([action = std::move(action)](QWidget*, QPoint) { action(); });
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (isHovered())
            p.fillRect(rect(), ThemeUtil::pageBgColor());
        const QImage img = SvgAssetWidget::render(QStringLiteral("assets/svgs/close.svg"), 12,
                                                  ThemeUtil::titleColor(), devicePixelRatioF());
        p.drawImage(SvgAssetWidget::iconRect(size(), QSizeF(12, 12), 12), img);
    }
};

// Puts a field in a row with 15 pixels on either side, which leaves it 270 of the card's 300. The
// row has no parent yet; the caller's addLayout() takes it over.
QHBoxLayout* fieldRow(QWidget* field) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(15, 0, 15, 0);
    field->setFixedHeight(34);
    row->addWidget(field);
    return row;
}
} // namespace

EditorSearchBoxWidget::EditorSearchBoxWidget(EditorSearchBoxLogic* logic, QWidget* page)
    : QWidget(page)
    , logic_(logic) {
    const int m = shadowMargin;
    // The widget is 320 x 200: the card plus its shadow margin on all four sides. The placement
    // deals with the card alone, so positions are shifted by the margin whenever the widget is
    // moved. The card size here has to agree with boxWidth and boxHeight in the logic, which bound
    // the drag.
    setFixedSize(300 + 2 * m, 180 + 2 * m);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(25, 0, 0, 0);
    header->setSpacing(0);
    auto* title = new ThemedLabel(QStringLiteral("查找替换"), 16, [] { return ThemeUtil::titleColor(); });
    title->setWeight(QFont::Medium);
    // Presses on the title fall through to the box, so it can be dragged by its heading.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setContentsMargins(0, 15, 0, 0);
    titleColumn->addWidget(title);
    header->addLayout(titleColumn);
    header->addStretch(1);
    close_ = new CloseCross([this] {
        // logic_ is a QPointer and turns null once the logic is destroyed, so it is checked at
        // click time.
        if (logic_)
            logic_->closeSearchBox();
    });
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    EditorSearchBoxLogic* l = logic;
    searchField_ =
        new SearchTextField(l ? l->searchController() : nullptr, QStringLiteral("要查找的内容"), {});
    replaceField_ =
        new SearchTextField(l ? l->replaceController() : nullptr, QStringLiteral("要替换的内容"), {});
    column->addSpacing(10);
    column->addLayout(fieldRow(searchField_));
    column->addSpacing(10);
    column->addLayout(fieldRow(replaceField_));
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 0, 15, 0);
    buttons->setSpacing(0);
    // Shared by "替换全部" and both arrows, which need only some hit; "替换" asks for a current one. The
    // rules read logic_ when called, so they follow the search without being set again.
    const auto hits = [this] { return hasHits(logic_); };
    replace_ = new TextButton(
        QStringLiteral("替换"), [this] { return hasCurrentHit(logic_); },
        [this] {
            if (logic_)
                logic_->replace();
        });
    replaceAll_ = new TextButton(QStringLiteral("替换全部"), hits, [this] {
        if (logic_)
            logic_->replaceAll();
    });
    prev_ = new ArrowButton(QStringLiteral("assets/svgs/arrow_left.svg"), hits, [this] {
        if (logic_)
            logic_->selectPrev();
    });
    next_ = new ArrowButton(QStringLiteral("assets/svgs/arrow_forward.svg"), hits, [this] {
        if (logic_)
            logic_->selectNext();
    });
    counter_ = new ThemedLabel(QStringLiteral("0/0"), 12, [this] {
        return hasHits(logic_) ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor();
    });
    counter_->setAlignment(Qt::AlignCenter);
    // Keeps the arrows from shifting while the counter's text grows within these 40 pixels.
    counter_->setMinimumWidth(40);
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttons->addWidget(replace_);
    buttons->addSpacing(10);
    buttons->addWidget(replaceAll_);
    buttons->addStretch(1);
    buttons->addWidget(prev_);
    buttons->addWidget(counter_);
    buttons->addWidget(next_);
    column->addLayout(buttons);
    column->addStretch(1);

    // A child gets no event of its own when its parent is resized, so the box watches the page for
    // it.
    if (page)
        page->installEventFilter(this);
    if (logic) {
        connect(logic, &BaseLogic::changed, this, &EditorSearchBoxWidget::refresh);
        connect(logic, &EditorSearchBoxLogic::searchFocusRequested, this, [this] {
            // A request that comes while the box is hidden is dropped, so the box has to be shown
            // before the focus is asked for.
            if (isVisible())
                searchField_->setFocus(Qt::OtherFocusReason);
        });
    }
    // No signal has arrived yet; this brings the new box in line with the logic's present state.
    refresh();
}

QString EditorSearchBoxWidget::counterText() const {
    return counter_->text();
}

QPoint EditorSearchBoxWidget::cardPosition() const {
    return pos() + QPoint(shadowMargin, shadowMargin);
}

// Builds a fresh copy from the logic's fields on each call. Without a logic the result has an
// empty page, as before the first layout.
SearchBoxPlacement EditorSearchBoxWidget::placement() const {
    SearchBoxPlacement p;
    if (!logic_)
        return p;
    p.offset = logic_->boxOffset;
    p.dragBase = logic_->dragStartBoxOffset;
    p.dragStart = logic_->dragStartPointer;
    p.page = QSizeF(logic_->pageWidth, logic_->pageHeight);
    p.box = QSizeF(logic_->boxWidth, logic_->boxHeight);
    return p;
}

// The counterpart of placement(), except for the box size, which is only ever read from the logic
// here.
void EditorSearchBoxWidget::store(const SearchBoxPlacement& p) {
    if (!logic_)
        return;
    logic_->boxOffset = p.offset;
    logic_->dragStartBoxOffset = p.dragBase;
    logic_->dragStartPointer = p.dragStart;
    logic_->pageWidth = p.page.width();
    logic_->pageHeight = p.page.height();
}

void EditorSearchBoxWidget::layoutOnPage() {
    QWidget* page = parentWidget();
    // A hidden box is left alone, since refresh() lays it out again on opening. An empty page must
    // not be stored either: the next layout would take itself for the first and centre the box
    // anew.
    if (!page || !logic_ || !logic_->isShow() || page->width() <= 0 || page->height() <= 0)
        return;
    const SearchBoxPlacement p = placement().laidOut(QSizeF(page->size()));
    store(p);
    // The corner is the card's, the widget starts one margin further out: a card at (350, 310)
    // puts the widget at (340, 300).
    move(p.corner().toPoint() - QPoint(shadowMargin, shadowMargin));
}

void EditorSearchBoxWidget::refresh() {
    const bool shown = logic_ && logic_->isShow();
    if (shown) {
        // Placed and raised before setVisible(), so the box does not appear at an old position
        // first.
        layoutOnPage();
        raise();
    }
    // Read before setVisible() below, because hiding the box takes the focus away from its fields.
    QWidget* focus = QApplication::focusWidget();
    const bool holdsKeyboard = focus && (focus == this || isAncestorOf(focus));
    // Recorded only while the box is not yet visible; refreshes during a search would otherwise
    // overwrite it with one of the box's own fields.
    if (shown && !isVisible())
        focusBefore_ = holdsKeyboard ? nullptr : focus;
    setVisible(shown);
    // Closed while holding the keyboard (Ctrl+F, Esc, its ×): typing goes on where it was.
    if (!shown && holdsKeyboard && focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    counter_->setText(logic_ ? logic_->positionText() : QStringLiteral("0/0"));
    // The header knows these four as MouseHover; the cast holds because the constructor makes each
    // of them a BoxButton. close_ is not one and must stay out of this list.
    for (auto* b : {replace_, replaceAll_, prev_, next_})
        static_cast<BoxButton*>(b)->refreshLook();
    // The colour depends on the hits, not on the text, so a repaint is asked for even when the
    // text stays the same.
    counter_->update();
}

bool EditorSearchBoxWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        layoutOnPage();
    // The event is only observed; the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Page coordinates are needed because the box moves under the pointer: a position relative to the
// box would change with each move it causes.
QPointF EditorSearchBoxWidget::pagePoint(const QMouseEvent* event) const {
    return parentWidget() ? parentWidget()->mapFromGlobal(event->globalPosition()) : event->globalPosition();
}

void EditorSearchBoxWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    store(placement().dragStarted(pagePoint(event)));
}

void EditorSearchBoxWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    // The start point and base stay as the press left them, so each move is worked out from the
    // whole distance dragged.
    const SearchBoxPlacement p = placement().dragMoved(pagePoint(event));
    store(p);
    move(p.corner().toPoint() - QPoint(shadowMargin, shadowMargin));
}

void EditorSearchBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it.
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // Makes the place reached the base from which the next drag is measured.
    store(placement().dragEnded());
}

void EditorSearchBoxWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DialogCard::paintCardBackground(
        p, QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin));
}
