/*
 * Draws the catalogue's batch mode by hand and turns clicks into calls on one
 * ChapterBatchEditLogic. A click changes the logic, whose `changed` signal leads back to
 * `rebuild`, which flattens the book into rows and repaints the children. Pills, action cells and
 * rules keep no state of their own: they ask a callback on each paint, so they are right only
 * after a repaint. The four actions first ask `canStartAction`, then start a coroutine on the
 * logic, in three cases after a dialog has given a target, a title or a confirmation. Those
 * dialogs can outlast the widget, so their callbacks hold guarded pointers.
 */
#include "pages/book/widgets/book_batch_edit_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/text_util.h"
#include "base/time_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "widget/custom_alert_dialog.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/rounded_fill.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Paints the icon with its middle on `centre`, whatever the screen's scale; an icon that gives no
// image is left out.
void drawIcon(QPainter& p, const QString& asset, qreal size, const QColor& color, QPointF centre, qreal dpr) {
    const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/") + asset, size, color, dpr);
    if (icon.isNull())
        return;
    // The image's size counts device pixels while the painter works in logical ones. An image 28
    // pixels wide with a ratio of 2 measures 14 here, so it is drawn from 7 left of the centre.
    const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
    p.drawImage(centre - QPointF(logical.width() / 2, logical.height() / 2), icon);
}

// "全选" and "完成": 44 x 24 pills with 12-px text.
class BatchPill : public MouseHover {
public:
    // `filled` is asked on each paint and must be callable, since it is called without a test.
    // When its answer changes, someone has to call `update()` on the pill; `rebuild` does that for
    // all children of the view.
    BatchPill(const QString& text, std::function<bool()> filled)
        : text_(text)
        , filled_(std::move(filled)) {
        setObjectName(QStringLiteral("batchPill:") + text);
        setFixedSize(44, 24);
        setCursor(Qt::PointingHandCursor);
        setFont(pixelFont(font(), 12));
    }
    QString text() const { return text_; }
    bool isFilled() const { return filled_(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (filled_()) {
            // A radius of 12 is half the height of 24, which makes the ends full half circles.
            fillRoundedRect(p, QRectF(rect()), 12, accentColor());
            p.setPen(Qt::white);
        } else {
            QPainterPath path;
            // A 1-px pen runs along the middle of its path, so the path is drawn in by half a
            // pixel to keep the whole stroke inside the widget. That leaves a height of 23, hence
            // the radius of 11.5.
            path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
            p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
            p.drawPath(path);
            p.setPen(ThemeUtil::titleColor());
        }
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> filled_;
};

// A cell of the bottom bar; grey at half strength while nothing is selected.
class BatchAction : public MouseHover {
public:
    // `enabled` only changes the colour of the text. A grey cell still takes taps, and the action
    // behind it returns early through `canStartAction`.
    BatchAction(const QString& text, std::function<bool()> enabled, std::function<QColor()> cover)
        : text_(text)
        , enabled_(std::move(enabled))
        , cover_(std::move(cover)) {
        setObjectName(QStringLiteral("batchAction:") + text);
        setFixedHeight(BookBatchEditWidget::barHeight);
        setCursor(Qt::PointingHandCursor);
        setFont(pixelFont(font(), 12, QFont::Medium));
        // The hover background is painted in `paintEvent`, so entering and leaving must ask for a
        // repaint.
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (isHovered())
            p.fillRect(rect(), cover_());
        QColor color = ThemeUtil::titleColor();
        if (!enabled_()) {
            color = QColor(Qt::gray);
            color.setAlphaF(0.5);
        }
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> enabled_;
    std::function<QColor()> cover_;
};

// Rules drawn by the header (bottom, with the normal background only) and the bar (top, with the
// separators between its cells).
class RuledBox : public QWidget {
public:
    enum class Kind { header, bar };
    // `showRule` is asked only for the header; the bar draws its rules in any case.
    RuledBox(Kind kind, std::function<bool()> showRule)
        : kind_(kind)
        , showRule_(std::move(showRule)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Half-pixel rules: antialiased, they show as a faint line.
        p.setRenderHint(QPainter::Antialiasing);
        const QColor line = ThemeUtil::containerSeparatorColor();
        if (kind_ == Kind::header) {
            if (showRule_())
                p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), line);
            return;
        }
        p.fillRect(QRectF(0, 0, width(), 0.5), line);
        // The separators assume four cells of equal width, as the constructor of the view lays
        // them out; a fifth action would need this number and the loop changed too. At a width of
        // 400 they stand at 100, 200 and 300, each reaching 0.25 to either side, and 15 high from
        // y = 14.5 in a bar of 44.
        const qreal cell = width() / 4.0;
        for (int i = 1; i < 4; ++i)
            p.fillRect(QRectF(cell * i - 0.25, (height() - 15) / 2.0, 0.5, 15), line);
    }

private:
    Kind kind_;
    std::function<bool()> showRule_;
};

} // namespace

// The scrolling list: volume rows, their chapter rows while expanded, then loose chapters; all
// rows 50 px high, painted in one widget.
class BatchRowsView : public QWidget {
public:
    // Exactly one of the two pointers is set, and painting and clicking tell the row's kind by
    // which one it is. `inVolume` matters only for the indent of a chapter.
    struct Row {
        VolumePtr volume;   // a volume row
        ChapterPtr chapter; // a chapter row
        bool inVolume = false;
    };

    explicit BatchRowsView(BookBatchEditWidget* owner)
        : owner_(owner) {
        setObjectName(QStringLiteral("batchRows"));
        // Without tracking, move events would come only while a button is held, and the hover
        // background would not follow the mouse.
        setMouseTracking(true);
    }

    // Flattens the book into rows in catalogue order. An open volume with three chapters followed
    // by a loose chapter gives 5 rows and a height of 250; with the volume closed it is 2 rows and
    // 100. Without a book the list is empty and has no height.
    void rebuild() {
        rows_.clear();
        if (const BookPtr& book = owner_->book()) {
            for (const BookItem& item : book->itemList()) {
                if (const auto* volume = std::get_if<VolumePtr>(&item)) {
                    rows_ << Row{*volume, nullptr, false};
                    if ((*volume)->isExpanded)
                        for (const ChapterPtr& chapter : std::as_const((*volume)->chapterList))
                            rows_ << Row{nullptr, chapter, true};
                } else {
                    rows_ << Row{nullptr, std::get<ChapterPtr>(item), false};
                }
            }
        }
        // The row's index times `rowHeight` is its position everywhere in this class, so the
        // height has to follow the row count; the scroll area takes its range from it.
        setFixedHeight(int(rows_.size()) * BookBatchEditWidget::rowHeight);
        update();
    }

    const QList<Row>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int h = BookBatchEditWidget::rowHeight;
        // Only the rows touched by the exposed area are painted. An area from y = 120 to 260 gives
        // rows 2 to 5. With no rows `last` is -1 and the loop does not run.
        const int first = std::max(0, event->rect().top() / h);
        const int last = std::min(int(rows_.size()) - 1, event->rect().bottom() / h);
        for (int i = first; i <= last; ++i) {
            const QRect r(0, i * h, width(), h);
            if (i == hovered_)
                p.fillRect(r, owner_->coverColor());
            if (rows_[i].volume)
                paintVolume(p, r, *rows_[i].volume);
            else
                paintChapter(p, r, *rows_[i].chapter, rows_[i].inVolume);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        setHovered(int(event->position().y()) / BookBatchEditWidget::rowHeight);
    }
    void leaveEvent(QEvent*) override { setHovered(-1); }

    void mousePressEvent(QMouseEvent* event) override {
        // Remembers where a left press began; a press with another button clears it, so no click
        // can follow from it.
        pressed_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = rowAt(event->position().toPoint());
        // A click counts only when the button is released on the row it was pressed on; dragging
        // off to another row cancels it.
        if (event->button() != Qt::LeftButton || index < 0 || index != pressed_)
            return;
        pressed_ = -1;
        // A copy, not a reference: the toggles below can lead through the logic's `changed` signal
        // to `rebuild`, which clears `rows_`.
        const Row row = rows_[index];
        ChapterBatchEditLogic* logic = owner_->logic();
        if (row.chapter)
            logic->toggleChapter(row.chapter);
        else if (event->position().x() >= width() - BookBatchEditWidget::checkAreaWidth)
            logic->toggleVolumeSelection(row.volume);
        else
            logic->toggleExpand(row.volume);
    }

private:
    // Gives -1 for a point outside the rows. The negative y is refused before the division,
    // because -10 / 50 rounds to 0 and would hit the first row.
    int rowAt(QPoint pos) const {
        if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width())
            return -1;
        const int i = pos.y() / BookBatchEditWidget::rowHeight;
        return i < rows_.size() ? i : -1;
    }

    // Takes any index; one past the last row counts as no row. It repaints only when the row
    // changes, not on each mouse move within it.
    void setHovered(int index) {
        if (index >= rows_.size())
            index = -1;
        if (index == hovered_)
            return;
        hovered_ = index;
        update();
    }

    void paintCheck(QPainter& p, const QRect& r, const QString& asset) {
        // `QRect::right()` is the last pixel inside the rectangle, so 1 is added to get the true
        // edge. At a width of 300 the box is centred at x = 278, the middle of the 44-px area that
        // `mouseReleaseEvent` tests.
        drawIcon(p, asset, 14, accentColor(),
                 QPointF(r.right() + 1 - BookBatchEditWidget::checkAreaWidth / 2.0, r.center().y() + 0.5),
                 devicePixelRatioF());
    }

    // Title on the upper half, details on the lower half.
    void paintLines(QPainter& p, const QRect& text, const QString& title, const QStringList& details) {
        p.setFont(pixelFont(font(), 13));
        p.setPen(ThemeUtil::titleColor());
        // Within a row of 50 the title takes y 7 to 27 and the details 28 to 42. Only the title is
        // shortened with an ellipsis.
        const QRect top(text.left(), text.top() + 7, text.width(), 20);
        p.drawText(top, Qt::AlignVCenter | Qt::AlignLeft, TextUtil::elided(title, p.font(), top.width()));
        p.setFont(pixelFont(font(), 10));
        p.setPen(ThemeUtil::subtitleColor());
        int x = text.left();
        for (const QString& detail : details) {
            // Each detail starts 15 px after the end of the one before, so on a narrow row `x` can
            // pass the right edge; the width is kept from going negative.
            const QRect box(x, text.top() + 28, std::max(0, text.right() - x), 14);
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, detail);
            x += p.fontMetrics().horizontalAdvance(detail) + 15;
        }
    }

    void paintVolume(QPainter& p, const QRect& r, const VolumeEntity& volume) {
        const bool open = volume.isExpanded;
        drawIcon(p, open ? QStringLiteral("arrow_bottom.svg") : QStringLiteral("arrow_right.svg"), 10,
                 open ? accentColor() : ThemeUtil::titleColor(), QPointF(r.left() + 20, r.center().y() + 0.5),
                 devicePixelRatioF());
        // The text starts right of the arrow and stops before the check area, so a long title
        // never runs under the box.
        const QRect text = r.adjusted(30, 0, -BookBatchEditWidget::checkAreaWidth, 0);
        paintLines(p, text, volume.title,
                   {QString::number(volume.chapterCount()) + QStringLiteral("章"),
                    QString::number(volume.wordCount()) + QStringLiteral("字")});
        // The box has three states, worked out from the chapters on each paint. Of five chapters,
        // none selected gives the empty box, three the partial one and five the full one.
        qsizetype selected = 0;
        for (const ChapterPtr& c : volume.chapterList)
            selected += c->isSelected ? 1 : 0;
        QString asset = QStringLiteral("checkbox_stroke.svg");
        // Testing for more than zero first matters for a volume without chapters: there 0 selected
        // equals the size of 0, and it would otherwise look fully selected.
        if (selected > 0)
            asset = selected == volume.chapterList.size() ? QStringLiteral("checkbox_fill.svg")
                                                          : QStringLiteral("checkbox_stroke_non.svg");
        paintCheck(p, r, asset);
    }

    void paintChapter(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool inVolume) {
        // Chapters inside a volume are indented by 15 px more than loose ones, whose text lines up
        // with the volume titles.
        const QRect text = r.adjusted(inVolume ? 45 : 30, 0, -BookBatchEditWidget::checkAreaWidth, 0);
        paintLines(p, text, chapter.title,
                   {QString::number(chapter.wordCount) + QStringLiteral("字"),
                    TimeUtil::dateTimeStr(chapter.updatedAt)});
        paintCheck(p, r,
                   chapter.isSelected ? QStringLiteral("checkbox_fill.svg")
                                      : QStringLiteral("checkbox_stroke.svg"));
    }

    BookBatchEditWidget* owner_;
    QList<Row> rows_;
    int hovered_ = -1;
    int pressed_ = -1;
};

// Builds the three parts from top to bottom, then connects the logic, draws once and starts the
// first read. The logic is a child of this widget and dies with it. `config` and `presenter` may
// be null.
BookBatchEditWidget::BookBatchEditWidget(QString bookId, std::function<void()> onClose,
                                         EditorConfigLogic* config, BookEditorPresenter* presenter,
                                         QWidget* parent)
    : QWidget(parent)
    , logic_(new ChapterBatchEditLogic(std::move(bookId), this))
    , onClose_(std::move(onClose))
    , presenter_(presenter)
    , config_(config) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new RuledBox(RuledBox::Kind::header, [this] { return isNormalBgStyle(); });
    header_->setFixedHeight(barHeight);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(15, 0, 15, 0);
    headerRow->setSpacing(10);
    // The hint gives way to the pills, cut with an ellipsis when the sidebar is narrow.
    auto* note = new ThemedLabel(QStringLiteral("*点击分卷可选中分卷内所有章节"), 10,
                                 [] { return ThemeUtil::subtitleColor(); });
    // With the `Ignored` policy the label's own width sets no minimum, so it can shrink to
    // whatever the two pills leave.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(note, 1);
    selectAll_ = new BatchPill(QStringLiteral("全选"), [this] { return isAllSelected(); });
    selectAll_->setOnTap([this](QWidget*, QPoint) { logic_->selectAll(); });
    headerRow->addWidget(selectAll_);
    auto* done = new BatchPill(QStringLiteral("完成"), [] { return true; });
    done->setOnTap([this](QWidget*, QPoint) {
        if (onClose_)
            onClose_();
    });
    headerRow->addWidget(done);
    column->addWidget(header_);

    rows_ = new BatchRowsView(this);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which the rows need because they place their check
    // boxes from the right edge.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(rows_);
    // Takes up the space below a short list, so the fixed-height rows stay at the top.
    listColumn->addStretch(1);
    scroll_->setWidget(list);
    // The sidebar's own colour shows through the list.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    bar_ = new RuledBox(RuledBox::Kind::bar, [] { return true; });
    bar_->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    const std::pair<QString, void (BookBatchEditWidget::*)()> actions[] = {
        {QStringLiteral("移至分卷"), &BookBatchEditWidget::moveToVolume},
        {QStringLiteral("合并章节"), &BookBatchEditWidget::mergeChapters},
        {QStringLiteral("导出"), &BookBatchEditWidget::exportChapters},
        {QStringLiteral("删除"), &BookBatchEditWidget::deleteChapters},
    };
    for (const auto& [text, action] : actions) {
        auto* cell = new BatchAction(
            text, [this] { return isSomethingSelected(); }, [this] { return coverColor(); });
        // Taps come long after the constructor has returned and its `actions` array is gone, so
        // the handler must own a copy of the member pointer. A plain variable is also needed
        // because C++17 does not let a lambda capture a structured binding.
        const auto run = action;
        cell->setOnTap([this, run](QWidget*, QPoint) { (this->*run)(); });
        barRow->addWidget(cell, 1);
        actions_ << cell;
    }
    column->addWidget(bar_);

    if (config_)
        connect(config_, &BaseLogic::changed, this, [this] { update(); });
    // Connected before the read starts, so that its result cannot be missed. The direct `rebuild`
    // below shows the state before anything is read and needs `rows_` to exist.
    connect(logic_, &BaseLogic::changed, this, &BookBatchEditWidget::rebuild);
    connect(logic_, &ChapterBatchEditLogic::reloaded, this, &BookBatchEditWidget::reloaded);
    rebuild();
    fireAndForget(logic_->reload(), QStringLiteral("batch edit read"));
}

BookBatchEditWidget::~BookBatchEditWidget() = default;

// Without a config the background counts as normal, so the header's rule is drawn.
bool BookBatchEditWidget::isNormalBgStyle() const {
    return !config_ || config_->isNormalBgStyle();
}

QColor BookBatchEditWidget::coverColor() const {
    return config_ ? config_->adjustableContainerCoverColor() : ThemeUtil::pageBgColor();
}

// The children are updated one by one because their paint code reads the selection from the logic:
// after a tap on a chapter the pills and action cells look different though nothing in them has
// changed.
void BookBatchEditWidget::rebuild() {
    rows_->rebuild();
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

void BookBatchEditWidget::moveToVolume() {
    if (!logic_->canStartAction())
        return;
    if (!presenter_) {
        LogUtil::w(QStringLiteral("批量操作: 没有分卷选择"));
        return;
    }
    // The dialog may answer after this widget, and with it the logic, is gone. The callback
    // therefore holds only the guarded logic and never `this`; a late answer is dropped.
    QPointer<ChapterBatchEditLogic> logic(logic_);
    presenter_->pickMoveTarget(logic_->bookId(), [logic](QString volumeId) {
        if (logic)
            fireAndForget(logic->moveSelectedTo(std::move(volumeId)), QStringLiteral("batch move"));
    });
}

// The merge starts only once the title is entered; closing the prompt without one leaves the
// chapters as they are.
void BookBatchEditWidget::mergeChapters() {
    if (!logic_->canStartAction() || !presenter_)
        return;
    QPointer<ChapterBatchEditLogic> logic(logic_);
    presenter_->askMergedTitle([logic](const QString& title) {
        if (logic)
            fireAndForget(logic->mergeSelected(title), QStringLiteral("batch merge"));
    });
}

void BookBatchEditWidget::exportChapters() {
    if (!logic_->canStartAction())
        return;
    fireAndForget(exportSelected(), QStringLiteral("batch export"));
}

QCoro::Task<> BookBatchEditWidget::exportSelected() {
    // The widget may be destroyed while the read is waiting, so after the `co_await` members are
    // reached only through `self`.
    QPointer<BookBatchEditWidget> self(this);
    auto read = logic_->readSelectedForExport();
    const QList<ChapterPtr> list = co_await std::move(read);
    if (!self || list.isEmpty() || !self->presenter_)
        co_return;
    // One chapter opens the single-chapter export, two or more the multi-chapter one. An empty
    // read has already ended above, and the book argument is left blank since the chapters are
    // handed over themselves.
    self->presenter_->openExport(list.size() == 1 ? ExportMode::singleChapter : ExportMode::multiChapter, {},
                                 list);
}

// Nothing is deleted until the alert is confirmed. Without a presenter or its host the alert
// cannot be shown, and the chapters stay.
void BookBatchEditWidget::deleteChapters() {
    if (!logic_->canStartAction())
        return;
    CustomAlertDialog alert;
    alert.title = QStringLiteral("删除选中章节");
    alert.content = QStringLiteral("删除章节后，可以在恢复有效期内在回收站恢复章节，是否确认删除？");
    alert.dismissible = false;
    QPointer<ChapterBatchEditLogic> logic(logic_);
    alert.confirmCallback = [logic] {
        if (logic)
            fireAndForget(logic->deleteSelected(), QStringLiteral("batch delete"));
    };
    if (OverlayHost* on = presenter_ ? presenter_->host() : nullptr)
        alert.show(*on);
}
