/*
 * Builds the catalogue sidebar and keeps it in step with the book's controllers. The constructor
 * lays out the header, the chapter page and the outline page, hands the menu controller a port for
 * scrolling, and connects the signals. From then on data flows one way: clicks and drags call the
 * controller or the presenter, and the changed signals lead back to refresh(), which reads the
 * state again. refresh() can run very often, so it remembers what was last shown and skips the
 * repaints that would change nothing. A working mode swaps its own view into the same column.
 */
#include "pages/book/widgets/book_menu_widget.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_chapter_sort_widget.h"
#include "pages/book/widgets/book_outline_sort_widget.h"
#include "pages/book/widgets/book_trash_widget.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "pages/book/widgets/catalogue_rows_view.h"
#include "pages/book/widgets/catalogue_tabs.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/outline_rows_view.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Serves both as the column's right margin and as the hit test of the mouse handlers. The two must
// agree: a child widget lying over the strip would take the presses meant for the handle.
constexpr int catalogueHandleWidth = 3;

// The header menus start 10 px left of and 25 px above the button's corner.
QPoint catalogueHeaderMenuPosition(QPoint corner, QSize) {
    return corner + QPoint(-10, -25);
}
} // namespace

// Wraps the editor's presenter in a CataloguePresenter of its own and leaves the building to the
// other constructor.
BookMenuWidget::BookMenuWidget(BookMenuLogic* logic, const Controllers& controllers,
                               BookEditorPresenter* presenter, QWidget* parent)
    : BookMenuWidget(logic, controllers, std::make_shared<CataloguePresenter>(logic, presenter), parent) {}

// `logic` must not be null, as it is used unchecked here and in refresh(). The editor, the status
// bar and the configuration may each be null; their connections are then left out.
BookMenuWidget::BookMenuWidget(BookMenuLogic* logic, const Controllers& controllers,
                               std::shared_ptr<CataloguePresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , logic_(logic)
    , presenter_(std::move(presenter))
    , editor_(controllers.editor)
    , config_(controllers.config) {
    auto* column = new QVBoxLayout(this);
    // The drag handle keeps the rightmost pixels.
    column->setContentsMargins(0, 0, catalogueHandleWidth, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 5, 0);
    header->setSpacing(0);
    tabs_ = new CatalogueTabs(logic);
    header->addWidget(tabs_);
    header->addStretch(1);
    // Takes the configuration by value, because the hover handler runs long after the constructor
    // has returned. The button is the connection's context object, so the handler goes away with
    // it.
    const auto headerButton = [config = config_](const QString& icon, int width) {
        auto* button =
            new MouseHover(new SvgAssetWidget(icon, 15, [] { return ThemeUtil::titleColor(); }), nullptr);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedWidth(width);
        // A custom QWidget subclass does not draw a style sheet's background without this
        // attribute, and the hover colour is set through a style sheet.
        button->setAttribute(Qt::WA_StyledBackground);
        QObject::connect(button, &MouseHover::hoverChanged, button, [button, config](bool hovered) {
            button->setStyleSheet(hovered
                                      ? QStringLiteral("background:%1;")
                                            .arg(CatalogueRowParts::hoverColor(config).name(QColor::HexArgb))
                                      : QString());
        });
        return button;
    };
    auto* more = headerButton(QStringLiteral("assets/svgs/more.svg"), 30);
    more->setObjectName(QStringLiteral("moreButton"));
    more->setAccessibleName(QStringLiteral("更多"));
    more->setOnTap([this](QWidget* w, QPoint) { showMoreMenu(w); });
    auto* add = headerButton(QStringLiteral("assets/svgs/add_circle_stroke.svg"), 35);
    add->setObjectName(QStringLiteral("addButton"));
    add->setAccessibleName(QStringLiteral("新建"));
    add->setOnTap([this](QWidget* w, QPoint) { showAddMenu(w); });
    header->addWidget(more);
    header->addWidget(add);
    auto* headerBox = new QWidget;
    // The height fits the rule that paintEvent() draws at y 43, the last pixel row of the header.
    headerBox->setFixedHeight(44);
    headerBox->setLayout(header);
    column->addWidget(headerBox);

    // The order of the pages matters: the chapters are page 0 and the outline page 1, the same
    // numbers tabIndex() gives to setCurrentIndex().
    stack_ = new QStackedWidget;
    chapterRows_ = new CatalogueRowsView(logic, presenter_, config_);
    chapterScroll_ = new QScrollArea;
    chapterScroll_->setFrameShape(QFrame::NoFrame);
    chapterScroll_->setWidgetResizable(true);
    chapterScroll_->setWidget(chapterRows_);
    chapterScroll_->setAlignment(Qt::AlignTop);
    chapterScroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    // Neither the viewport nor the rows widget fills itself, so the translucent ground painted by
    // this widget is not covered by an opaque one.
    chapterScroll_->viewport()->setAutoFillBackground(false);
    chapterRows_->setAutoFillBackground(false);
    stack_->addWidget(chapterScroll_);

    auto* outlinePage = new QWidget;
    auto* outlineColumn = new QVBoxLayout(outlinePage);
    outlineColumn->setContentsMargins(0, 0, 0, 0);
    outlineColumn->setSpacing(0);
    filterRow_ = new OutlineFilterChips(logic);
    outlineColumn->addWidget(filterRow_);
    outlineRows_ = new OutlineRowsView(logic, presenter_, config_);
    auto* outlineScroll = new QScrollArea;
    outlineScroll->setFrameShape(QFrame::NoFrame);
    outlineScroll->setWidgetResizable(true);
    outlineScroll->setWidget(outlineRows_);
    outlineScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    outlineScroll->viewport()->setAutoFillBackground(false);
    outlineColumn->addWidget(outlineScroll, 1);
    stack_->addWidget(outlinePage);
    column->addWidget(stack_, 1);

    // Lets the controller read and move the chapter list's scroll position without knowing the
    // widgets. All values are pixels of the vertical scroll bar.
    CatalogueScrollPort port;
    QScrollBar* bar = chapterScroll_->verticalScrollBar();
    port.position = [bar] { return double(bar->value()); };
    // Reports 0 while the chapter list is out of sight, as on the outline tab or in a working
    // mode, so that a stale height is not taken for a visible area.
    port.viewportHeight = [this] {
        return chapterScroll_->isVisible() ? double(chapterScroll_->viewport()->height()) : 0;
    };
    port.maxExtent = [bar] { return double(bar->maximum()); };
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(BookMenuLogic::scrollAnimationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    // One animation serves all scrolls, so a new target replaces the one still running. A request
    // that comes while the list is not visible is dropped, not kept for later.
    port.scrollTo = [this, bar, animation](double target, bool animated) {
        if (!chapterScroll_->isVisible())
            return;
        // Must come before the direct setValue() too, or the next tick of a running animation
        // would move the bar away from the new target.
        animation->stop();
        if (!animated) {
            bar->setValue(int(target));
            return;
        }
        animation->setStartValue(bar->value());
        // The bar works in whole pixels and the fraction is cut off: a target of 120.7 ends at
        // 120.
        animation->setEndValue(int(target));
        animation->start();
    };
    // Turns the stack only. The next refresh() sets the page from tabIndex() again.
    port.showOutlineTab = [this] { stack_->setCurrentIndex(1); };
    logic->setScrollPort(std::move(port));

    setCursor(Qt::ArrowCursor);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // when the pointer merely passes over the handle.
    setMouseTracking(true);
    connect(logic, &BaseLogic::changed, this, &BookMenuWidget::refresh);
    if (auto* editor = controllers.editor) {
        connect(editor, &BaseLogic::changed, this, &BookMenuWidget::refresh);
        connect(editor, &BookEditorLogic::chapterSaved, this, &BookMenuWidget::showSaved);
    }
    if (auto* bottom = controllers.statusBar) {
        // Held by a QPointer, so once the status bar is destroyed it reads as null and showSaved()
        // goes back to refreshing at once.
        statusBar_ = bottom;
        connect(bottom, &BaseLogic::changed, this, &BookMenuWidget::showPendingSaved);
    }
    // The rows paint the sidebar's ground over a plain page themselves: a new page colour, theme
    // or sidebar opacity gives them another.
    if (config_)
        connect(config_, &BaseLogic::changed, this, &BookMenuWidget::refreshRowsGround);
    // The signal reports later changes only, so the first ground is set by hand. The rows view
    // must already exist here.
    refreshRowsGround();
    savedFallback_ = new QTimer(this);
    savedFallback_->setSingleShot(true);
    // Longer than the one second between the clock's repaints, so the timer decides only when the
    // status bar stays silent.
    savedFallback_->setInterval(1500);
    connect(savedFallback_, &QTimer::timeout, this, &BookMenuWidget::showPendingSaved);
    refresh();
}

// Joins saves into one refresh. With saves at 0 ms and 500 ms and a status bar change at 800 ms,
// the first save starts the wait, the second finds it running, and the change at 800 ms refreshes
// once for both.
void BookMenuWidget::showSaved() {
    // A save comes about twice a second while the author types. Its row's new count and time are
    // shown with the status bar's next repaint (after the next key, or the clock's next second):
    // the window paints them together instead of making a paint of its own for the row.
    if (!statusBar_) {
        refresh();
        return;
    }
    // The timer is not started again for a further save, otherwise steady typing could push the
    // fallback back without end.
    if (savedPending_)
        return;
    savedPending_ = true;
    savedFallback_->start();
}

// Both the status bar's signal and the fallback timer end here, and whichever comes first does the
// work. With no save waiting it returns, so ordinary status bar changes do not reload the lists.
void BookMenuWidget::showPendingSaved() {
    if (!savedPending_)
        return;
    // Cleared before the refresh, so that a save arriving from then on starts a wait of its own.
    savedPending_ = false;
    savedFallback_->stop();
    refresh();
}

// Brings the whole sidebar in line with the controller and may be called at any time, also when
// nothing has changed. Without an editor, only the collapsed state can hide it.
void BookMenuWidget::refresh() {
    auto* editor = editor_.data();
    const bool hidden = logic_->isCollapsed() || (editor && editor->isImmersiveMode());
    setVisible(!hidden);
    setFixedWidth(int(logic_->sidebarWidth()));
    stack_->setCurrentIndex(logic_->tabIndex());
    // The lists repaint the rows that changed. The rest repaints only when what it shows changed:
    // through the translucent ground every repaint here paints the page under it as well.
    chapterRows_->reload();
    outlineRows_->reload();
    // The remembered index starts at -1, which is no page, so the first refresh always paints the
    // tabs.
    if (logic_->tabIndex() != shownTabIndex_) {
        shownTabIndex_ = logic_->tabIndex();
        tabs_->update();
    }
    if (logic_->outlineSelectedIndex() != shownOutlineIndex_) {
        shownOutlineIndex_ = logic_->outlineSelectedIndex();
        filterRow_->updateGeometry();
        filterRow_->update();
        for (auto* child : filterRow_->findChildren<QWidget*>())
            child->update();
    }
    showModeView();
    const Ground ground = groundLook();
    // paintEvent() records the ground as well, so a change that some other repaint has already
    // shown does not cause a second one.
    if (!(ground == shownGround_)) {
        shownGround_ = ground;
        update();
    }
}

void BookMenuWidget::refreshRowsGround() {
    chapterRows_->setGround(EditorBars::groundOver(config_, groundLook().color));
}

// The single source of the ground's look for painting, for comparing and for the rows. Without a
// configuration the ground is the container colour with its own alpha, and ruled.
BookMenuWidget::Ground BookMenuWidget::groundLook() const {
    auto* config = config_;
    Ground ground;
    ground.color = ThemeUtil::containerColor();
    // The alpha must lie between 0 and 1, so a configured opacity of 1.3 is taken as 1.0.
    if (config)
        ground.color.setAlphaF(float(std::clamp(config->adjustableSidebarOpacity(), 0.0, 1.0)));
    ground.ruled = !config || config->isNormalBgStyle();
    ground.separator = ThemeUtil::containerSeparatorColor();
    return ground;
}

// On the outline tab there is nothing to choose, so the button creates an entry straight away; on
// the chapter tab it offers a chapter or a volume.
void BookMenuWidget::showAddMenu(QWidget* anchor) {
    // The menu's actions hold their own share of the presenter instead of `this`, so they do not
    // depend on the sidebar still being there.
    const std::shared_ptr<CataloguePresenter> presenter = presenter_;
    if (logic_->tabIndex() == 1) {
        presenter->createOutline();
        return;
    }
    CustomPopoverMenu menu;
    menu.target = anchor;
    menu.position = &catalogueHeaderMenuPosition;
    menu.width = 85;
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("新建章节"), std::nullopt, {}, [presenter] { presenter->createChapterInSection(); }};
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("新建分卷"), std::nullopt, {}, [presenter] { presenter->createVolume(); }};
    if (OverlayHost* on = presenter->host())
        menu.show(*on);
}

// The order row is labelled with the order a click would switch to, not the present one. The mode
// rows only set the mode in the controller; showModeView() builds the view during a refresh.
void BookMenuWidget::showMoreMenu(QWidget* anchor) {
    CustomPopoverMenu menu;
    menu.target = anchor;
    menu.position = &catalogueHeaderMenuPosition;
    menu.width = 105;
    BookMenuLogic* logic = logic_;
    const std::shared_ptr<CataloguePresenter> presenter = presenter_;
    auto row = [](const QString& text, const QString& icon, std::function<void()> action = {},
                  std::optional<QColor> color = std::nullopt) {
        return CustomPopoverMenuItem{text, color, QStringLiteral("assets/svgs/") + icon, std::move(action)};
    };
    menu.items << row(QStringLiteral("修改信息"), QStringLiteral("edit.svg"),
                      [presenter] { presenter->editBookInfo(); })
               << row(logic->isDescOrder() ? QStringLiteral("章节正序") : QStringLiteral("章节倒序"),
                      QStringLiteral("sort.svg"), [logic] { logic->switchOrder(); })
               << row(QStringLiteral("大纲排序"), QStringLiteral("outline_sort.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::outlineSort); })
               << row(QStringLiteral("章节排序"), QStringLiteral("article_sort.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::chapterSort); })
               << row(QStringLiteral("批量操作"), QStringLiteral("batch.svg"),
                      [logic, canBatch = presenter->canBatchEdit()] {
                          // The answer was taken when the menu was built. The row is listed either
                          // way and simply does nothing when batch editing is not available.
                          if (canBatch)
                              logic->setMenuMode(BookMenuLogic::batchEdit);
                      })
               << row(QStringLiteral("导入章节"), QStringLiteral("article_import.svg"),
                      [presenter] { presenter->importChapter(); })
               << row(QStringLiteral("全书排版"), QStringLiteral("format.svg"),
                      [logic] { fireAndForget(logic->formatAllChapter(), QStringLiteral("format book")); })
               << row(QStringLiteral("导出书籍"), QStringLiteral("article_export.svg"),
                      [presenter] { presenter->exportBook(); })
               << row(QStringLiteral("回收站"), QStringLiteral("trash_stroke.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::trash); })
               << row(
                      QStringLiteral("删除书籍"), QStringLiteral("article_delete.svg"),
                      [presenter] { presenter->deleteBook(); }, QColor::fromRgba(ThemeUtil::redAccentColor));
    // Without a host there is no window to show the menu on, and the click has no effect.
    if (OverlayHost* on = presenter->host())
        menu.show(*on);
}

void BookMenuWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Ground ground = groundLook();
    // Noted here so that refresh() compares against what is really on the screen.
    shownGround_ = ground;
    p.fillRect(rect(), ground.color);
    if (ground.ruled) {
        p.fillRect(QRect(width() - 1, 0, 1, height()), ground.separator);
        p.fillRect(QRect(0, 43, width(), 1), ground.separator);
    }
}

// Starts a drag only from the strip at the right edge. The start position and start width stay
// fixed for the whole drag.
void BookMenuWidget::mousePressEvent(QMouseEvent* event) {
    if (event->position().x() >= width() - catalogueHandleWidth) {
        dragStartX_ = int(event->globalPosition().x());
        dragStartWidth_ = logic_->sidebarWidth();
    }
}

void BookMenuWidget::mouseMoveEvent(QMouseEvent* event) {
    const bool onHandle = event->position().x() >= width() - catalogueHandleWidth;
    // The resize cursor stays during a drag even when the pointer runs off the narrow strip. A
    // start of 0 or more marks a running drag.
    setCursor(onHandle || dragStartX_ >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Counts from the start of the drag instead of adding up steps, so no error builds up: a press
    // at x 500 with a width of 240 asks for 270 at x 530, and for 240 again back at 500.
    if (dragStartX_ >= 0)
        logic_->setSidebarWidth(dragStartWidth_ + (event->globalPosition().x() - dragStartX_));
}

void BookMenuWidget::mouseReleaseEvent(QMouseEvent*) {
    dragStartX_ = -1;
}

// Modes 1 to 4 put their working view in place of the header and the tabs, which stay built for
// the return to mode 0. Each view reads the book itself when it starts; its close action goes
// back to the tabs and reloads the book once.
void BookMenuWidget::showModeView() {
    int mode = logic_->menuMode();
    // Falling back to the tabs keeps the sidebar usable; otherwise they would be hidden with no
    // view to take their place.
    if (mode == BookMenuLogic::batchEdit && !presenter_->canBatchEdit())
        mode = BookMenuLogic::tabs;
    // refresh() comes here on every change. Without this return the open view would be rebuilt
    // each time and lose its state.
    if (mode == modeViewMode_)
        return;
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (modeView_) {
        column->removeWidget(modeView_);
        // The close click that got here is still running inside the view.
        modeView_->hide();
        modeView_->deleteLater();
        modeView_ = nullptr;
    }
    modeViewMode_ = mode;
    // The old view has left the column and the new one is not in it yet, so this reaches just the
    // header and the stack.
    for (int i = 0; i < column->count(); ++i)
        if (QWidget* w = column->itemAt(i)->widget())
            w->setVisible(mode == BookMenuLogic::tabs);
    if (mode == BookMenuLogic::tabs)
        return;
    // The view keeps this callback, so the controller is watched by a QPointer and a late close
    // does nothing.
    QPointer<BookMenuLogic> logic(logic_);
    std::function<void()> onClose = [logic] {
        if (logic)
            logic->closeModeView();
    };
    const QString bookId = logic_->bookId();
    switch (mode) {
    case BookMenuLogic::outlineSort:
        modeView_ = new BookOutlineSortWidget(bookId, onClose, config_);
        break;
    case BookMenuLogic::chapterSort:
        modeView_ = new BookChapterSortWidget(bookId, onClose, config_);
        break;
    case BookMenuLogic::batchEdit:
        modeView_ = presenter_->createBatchEditView(onClose);
        break;
    // Takes the trash mode and any other value not handled above.
    default:
        modeView_ = new BookTrashWidget(bookId, onClose, config_, presenter_);
        break;
    }
    // The batch-edit view comes from the presenter and is checked for null before use.
    if (modeView_) {
        column->addWidget(modeView_, 1);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        modeView_->show();
    }
}
