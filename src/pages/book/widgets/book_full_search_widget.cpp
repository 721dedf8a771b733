/*
 * Shows the full-text search of a book as a sidebar panel: a header with a close button, the
 * search field, a reload icon and the list of hits. The panel keeps no results of its own; it
 * reads them from the logic each time the logic reports a change. That signal enters refresh(),
 * which first brings the reload icon in step with the loading state and then rebuilds the rows if
 * what they show has changed. Clicks go the other way, from a row or button into the logic, and
 * their effect returns through the same signal. Without a logic the panel is still built, with the
 * empty notice showing.
 */
#include "pages/book/widgets/book_full_search_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/highlighted_text_widget.h"
#include "pages/book/widgets/search_text_field.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <numbers>

namespace {
// One whole turn in radians, about 6.28; the unit of `angle_` and of the animation's values.
constexpr double fullTurn = 2 * std::numbers::pi;

// An icon in a box, turned by `angle` radians around its centre.
class IconButton : public MouseHover {
public:
    // `angle` is asked again on each paint, so whoever changes the value behind it must call
    // update() on the button. Left empty, the icon is never turned.
    IconButton(const QString& icon, int box, int size, std::function<double()> angle = {})
        : icon_(icon)
        , size_(size)
        , angle_(std::move(angle)) {
        setFixedSize(box, box);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the middle of the box first, so that the rotation turns the icon
        // about its own centre; the image is then drawn half its size up and to the left. A 12 px
        // icon in a 20 px box starts at -6 from a centre at 10, which leaves 4 px on each side.
        p.translate(width() / 2.0, height() / 2.0);
        if (angle_)
            p.rotate(angle_() * 180.0 / std::numbers::pi);
        // Rendered for the screen's pixel ratio and in the theme's current title colour, so a
        // repaint is enough to follow a theme change.
        const QImage img = SvgAssetWidget::render(icon_, size_, ThemeUtil::titleColor(), devicePixelRatioF());
        const QRectF r = SvgAssetWidget::iconRect(QSizeF(size_, size_), QSizeF(size_, size_), size_);
        p.drawImage(r.translated(-size_ / 2.0, -size_ / 2.0), img);
    }

private:
    QString icon_;
    int size_;
    std::function<double()> angle_;
};

// One result: title, excerpt and "N处"; tinted while it is the selected chapter.
class ResultRow : public MouseHover {
public:
    // `selected` is asked while painting, not stored as a flag: a new selection needs a repaint of
    // the rows, not new rows.
    ResultRow(const SearchResult& result, EditorConfigLogic* config, std::function<bool()> selected)
        : selected_(std::move(selected)) {
        setFixedHeight(55);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(15, 0, 15, 0);
        column->setSpacing(6);
        // This stretch and the one at the end share the spare height, which centres the two lines
        // in the fixed 55 px.
        column->addStretch(1);
        auto* title = new ThemedLabel(result.chapter ? QString(result.chapter->title) : QString(), 12,
                                      [] { return ThemeUtil::titleColor(); });
        title->setWeight(QFont::Medium);
        // With its width ignored, a long title cannot push the row wider than the panel, which has
        // no horizontal scroll bar.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The label lets the mouse through, so a click on the text reaches the row's own tap
        // handler.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(15);
        // The hit in the colour that marks hits in the panes.
        excerpt_ = new HighlightedTextWidget(result.snippet, {10, EditorBars::quietTextOf(config)},
                                             {10, [] { return RichTextEditingController::searchColor(); }});
        line->addWidget(excerpt_, 1);
        auto* count = new ThemedLabel(QString::number(result.annotationList.size()) + QStringLiteral("处"),
                                      10, EditorBars::quietTextOf(config));
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(count);
        column->addLayout(line);
        column->addStretch(1);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    HighlightedTextWidget* excerpt() const { return excerpt_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Selection wins over hover: the selected row keeps its tint under the mouse. A row that
        // is neither paints no ground.
        if (selected_())
            p.fillRect(rect(), accentColor(0.1));
        else if (isHovered())
            p.fillRect(rect(), ThemeUtil::pageBgColor());
    }

private:
    std::function<bool()> selected_;
    HighlightedTextWidget* excerpt_;
};

// One string per result, made of what its row shows plus the chapter's id, so that two lists can
// be compared cheaply. Id 7, title Rain, excerpt wet and two hits give those four values in that
// order, joined by the unit separator; it keeps 1 followed by 23 apart from 12 followed by 3. A
// result without a chapter contributes only its excerpt and count.
QStringList signatureOf(const QList<SearchResult>& results) {
    QStringList out;
    for (const auto& r : results)
        out << (r.chapter ? QString(r.chapter->id) + u'\x1f' + QString(r.chapter->title) : QString()) +
                   u'\x1f' + r.snippet + u'\x1f' + QString::number(r.annotationList.size());
    return out;
}
} // namespace

// Builds the fixed parts from top to bottom, then wires the animation and the logic, and fills the
// list last. `spin_` is made before the widgets and is a child of the panel, so it goes with it.
BookFullSearchWidget::BookFullSearchWidget(BookFullSearchLogic* logic, RightSidebarLogic* sidebar,
                                           EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , logic_(logic)
    , sidebar_(sidebar)
    , config_(config)
    , spin_(new QVariantAnimation(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(55);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(15, 0, 5, 0);
    auto* title = new ThemedLabel(QStringLiteral("全文搜索"), 15, [] { return ThemeUtil::titleColor(); });
    title->setWeight(QFont::Medium);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    close_ = new IconButton(QStringLiteral("assets/svgs/close.svg"), 35, 12);
    // The search is reset before the sidebar toggles the panel, while the panel is still the one
    // on show.
    close_->setOnTap([this](QWidget*, QPoint) {
        if (logic_)
            logic_->resetFullSearchPanel();
        if (sidebar_)
            sidebar_->togglePanel(FeaturePanelType::fullSearch);
    });
    headerRow->addWidget(close_);
    column->addWidget(header);

    field_ = new SearchTextField(logic ? logic->searchController() : nullptr, QStringLiteral("要查找的内容"),
                                 {.radius = 5, .fillPageColor = false, .config = config});
    field_->setFixedHeight(38);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(15, 0, 15, 0);
    fieldRow->addWidget(field_);
    column->addLayout(fieldRow);

    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(15, 10, 15, 5);
    caption->setSpacing(5);
    caption->addWidget(new ThemedLabel(QStringLiteral("搜索结果"), 12, EditorBars::quietTextOf(config)));
    // The icon reads `angle_` on each paint; the animation below writes it and asks for the
    // repaint.
    reload_ = new IconButton(QStringLiteral("assets/svgs/arrow_circle_double.svg"), 20, 12,
                             [this] { return angle_; });
    reload_->setOnTap([this](QWidget*, QPoint) {
        // Nothing waits for the task here: the loading state and the hits reach the panel through
        // the logic's change signal.
        if (logic_)
            fireAndForget(logic_->startLoadData(), QStringLiteral("BookFullSearchWidget.reload"));
    });
    caption->addWidget(reload_);
    caption->addStretch(1);
    column->addLayout(caption);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // The notice sits 100 px below the top of the list.
    empty_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 100, 0, 0);
    auto* emptyText = new ThemedLabel(QStringLiteral("没有找到结果~"), 12, EditorBars::quietTextOf(config));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    // The notice and the stretch stay last in this layout, because rebuildRows() inserts the rows
    // from index 0. The stretch keeps a short list at the top.
    listLayout_->addWidget(empty_);
    listLayout_->addStretch(1);
    // Has to come before the two calls below: setWidget() turns the list's background filling on,
    // and would undo them.
    scroll_->setWidget(list_);
    // The scroll area fills its widget with the window colour; the card shows through instead.
    list_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // The reload icon swings a full turn and back while a search runs, and stops where it is.
    spin_->setStartValue(0.0);
    spin_->setEndValue(fullTurn);
    // For one direction; there and back takes half a second.
    spin_->setDuration(250);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        reload_->update();
    });
    connect(spin_, &QVariantAnimation::finished, this, [this] {
        // Each pass that runs to its end decides here whether another follows. When loading is
        // over the icon rests at the end it has reached, otherwise it sets off the opposite way.
        if (!logic_ || !logic_->isLoading())
            return;
        spin_->setDirection(spin_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        spin_->start();
    });

    if (logic) {
        connect(logic, &BaseLogic::changed, this, &BookFullSearchWidget::refresh);
        connect(logic, &BookFullSearchLogic::searchFocusRequested, this,
                [this] { field_->setFocus(Qt::OtherFocusReason); });
    }
    // Takes over a search that is already running or finished when the panel is built. It touches
    // the icon, the rows and the notice, so it must stay after all of them.
    refresh({});
}

bool BookFullSearchWidget::isEmptyNoticeShown() const {
    // Asks for the notice's own hidden flag, not isVisible(), which would be false whenever the
    // panel itself is not on screen.
    return !empty_->isHidden();
}

bool BookFullSearchWidget::isSpinning() const {
    return spin_->state() == QAbstractAnimation::Running;
}

// `id` names the part that changed. The reload animation's own id concerns only the icon and
// leaves the rows alone; any other id, the empty one included, checks them too.
void BookFullSearchWidget::refresh(const QString& id) {
    updateSpin();
    if (id == QLatin1String("reloadAnimation"))
        return;
    rebuildRows();
    // Rows that were kept still need this repaint, since the selected chapter is not part of the
    // signature.
    for (auto* row : rows_)
        row->update();
}

void BookFullSearchWidget::updateSpin() {
    const bool loading = logic_ && logic_->isLoading();
    // A running animation is left alone, so repeated change signals during one search do not
    // restart the swing. An angle of 2 starts forward and one of 5 backward, as half a turn is
    // about 3.14.
    if (loading && spin_->state() != QAbstractAnimation::Running) {
        // From where it stopped: forward from the start, else back towards it.
        spin_->setDirection(angle_ < fullTurn / 2 ? QAbstractAnimation::Forward
                                                  : QAbstractAnimation::Backward);
        spin_->start();
    } else if (!loading && spin_->state() == QAbstractAnimation::Running) {
        // `angle_` keeps its last value, from which the next search picks its direction.
        spin_->stop();
    }
}

// Replaces all rows or none: with an equal signature the widgets stay, and hover and scroll
// position with them.
void BookFullSearchWidget::rebuildRows() {
    const QList<SearchResult> results = logic_ ? logic_->searchResultList() : QList<SearchResult>{};
    const QStringList signature = signatureOf(results);
    if (signature == shownSignature_ && rows_.size() == results.size())
        return;
    shownSignature_ = signature;
    // A row may be the one whose click brought us here: it leaves once that click has returned.
    for (auto* row : rows_) {
        // Deletion waits for the event loop, so the old row is hidden and taken out of the layout
        // now; otherwise it would show among the new ones until then.
        row->hide();
        listLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    empty_->setVisible(results.isEmpty());
    int at = 0;
    for (const SearchResult& result : results) {
        const QString id = result.chapter ? QString(result.chapter->id) : QString();
        // The id and, below, the chapter are captured by value: `result` refers into a list that
        // ends with this method, while the row's callbacks run long after it.
        auto* row = new ResultRow(result, config_, [this, id] {
            return logic_ && logic_->selectedChapterId() && *logic_->selectedChapterId() == id;
        });
        ChapterPtr chapter = result.chapter;
        row->setOnTap([this, chapter](QWidget*, QPoint) {
            if (logic_)
                fireAndForget(logic_->onClickResultItem(chapter),
                              QStringLiteral("BookFullSearchWidget.open"));
        });
        // Indexes 0, 1, 2 and so on keep the order of the results and push the notice and the
        // stretch down.
        listLayout_->insertWidget(at++, row);
        rows_ << row;
    }
}

// Draws nothing, so what lies behind the panel shows between its children.
void BookFullSearchWidget::paintEvent(QPaintEvent*) {}
