/*
 * Lists a book's trashed entries and carries out restoring, deleting and emptying. The constructor
 * builds an empty list, connects to the trash controller and then starts the first read; each
 * changed signal rebuilds the rows from the controller's list. An action goes from a menu or
 * dialog to a coroutine here, which awaits the controller. Callbacks handed to menus and dialogs
 * watch the widget through a QPointer, as it may be closed before they run.
 */
#include "pages/book/widgets/book_trash_widget.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/dialogs/catalogue_mode_common.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/chapter_trash_logic.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "services/trash/trash_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int rowHeight = 50;

// The clear button: the icon on the page colour while hovered.
class ClearButton : public MouseHover {
public:
    ClearButton() {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setContent(new SvgAssetWidget(QStringLiteral("assets/svgs/clear.svg"), 16,
                                      [] { return ThemeUtil::titleColor(); }));
        // paintEvent() draws from the hover state, so each change of it needs a repaint.
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!isHovered())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeUtil::pageBgColor());
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
};
} // namespace

// The controller is a child of this widget and is destroyed with it. `presenter` is used unchecked
// when a menu or dialog opens, so it must not be null.
BookTrashWidget::BookTrashWidget(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                                 std::shared_ptr<CataloguePresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , onClose_(std::move(onClose))
    , config_(config)
    , presenter_(std::move(presenter))
    , logic_(new ChapterTrashLogic(std::move(bookId), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* clear = new ClearButton;
    clear->setOnTap([this](QWidget*, QPoint) { showCleanTrashDialog(); });
    clear_ = clear;
    header_ = new CatalogueModeHeader(
        {clear_},
        [this] {
            if (onClose_) {
                // Closing may destroy this widget and the stored function with it, so a local copy
                // keeps the running callback alive until it returns.
                const auto close = onClose_;
                close();
            }
        },
        config_);
    column->addWidget(header_);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsBox_ = new QWidget;
    rowsBox_->setAutoFillBackground(false);
    rowsColumn_ = new QVBoxLayout(rowsBox_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    // Keeps the rows at the top. It must remain the last item, as rebuild() counts on it.
    rowsColumn_->addStretch(1);
    scroll_->setWidget(rowsBox_);
    column->addWidget(scroll_, 1);
    // The rows are rebuilt and the count raised before the signal goes out, so a listener sees the
    // new list.
    connect(logic_, &ChapterTrashLogic::changed, this, [this] {
        rebuild();
        ++reads_;
        Q_EMIT reloaded();
    });
    // Started after the connection is made, so the first read's signal cannot be missed.
    fireAndForget(getData(), QStringLiteral("chapter trash read"));
}

// Reads the rows from the layout, so no second list has to be kept in step. The stretch item has
// no widget and is passed over.
QList<QWidget*> BookTrashWidget::rows() const {
    QList<QWidget*> out;
    for (int i = 0; i < rowsColumn_->count(); ++i)
        if (QWidget* w = rowsColumn_->itemAt(i)->widget())
            out << w;
    return out;
}

const QList<ChapterPtr>& BookTrashWidget::deletedList() const {
    return logic_->deletedList();
}

QString BookTrashWidget::volumeTitle(const QString& volumeId) const {
    return logic_->volumeTitle(volumeId);
}

// Awaits the read only; the rows themselves are filled through the changed signal.
QCoro::Task<> BookTrashWidget::getData() {
    auto read = logic_->load();
    co_await std::move(read);
}

void BookTrashWidget::rebuild() {
    // Has to run before the layout is emptied, since rows() reads it. Deletion is deferred because
    // a row's own handler may still be running, and hiding takes the row off the screen until
    // then.
    for (QWidget* row : rows()) {
        row->hide();
        row->deleteLater();
    }
    // takeAt() hands over the layout item, which the caller must delete; the row widget is not
    // deleted with it. Stopping at one item leaves the stretch in place.
    while (rowsColumn_->count() > 1)
        delete rowsColumn_->takeAt(0);
    // Counting up from 0 puts each row ahead of the stretch: three entries take places 0, 1 and 2,
    // and the stretch moves to 3.
    int at = 0;
    for (const ChapterPtr& chapter : logic_->deletedList()) {
        auto* row = new CatalogueModeRow(
            [this, chapter] {
                CatalogueRowLook look;
                look.title = chapter->title.trimmed();
                // An entry outside any volume shows its title alone.
                if (!chapter->volumeId.isEmpty())
                    look.titleSuffix = QStringLiteral(" - ") + volumeTitle(chapter->volumeId);
                const qint64 type = chapter->type;
                // Guards the list access below. If the list held 6 names, types 1 to 5 would get a
                // label, while 0, 6 and negative values would get none.
                if (type >= 1 && type < BookMenuLogic::outlineTypeList().size())
                    look.trailing = BookMenuLogic::outlineTypeList()[int(type)];
                look.subtitle = QStringLiteral("%1字   剩余保留时间: %2")
                                    .arg(chapter->wordCount)
                                    .arg(TrashUtil::getRemainingTime(chapter->deletedAt));
                look.leftInset = 20;
                look.rightInset = 15;
                return look;
            },
            rowHeight, config_);
        row->setOnSecondaryTap(
            [this, chapter](QWidget*, QPoint windowPos) { showRowMenu(chapter, windowPos); });
        rowsColumn_->insertWidget(at++, row);
    }
}

// The actions keep the chapter pointer by value, because the row and its reference can be gone
// after a rebuild while the menu is still open.
void BookTrashWidget::showRowMenu(const ChapterPtr& chapter, QPoint windowPos) {
    QPointer<BookTrashWidget> self(this);
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.width = 85;
    menu.items << CustomPopoverMenuItem{QStringLiteral("恢复章节"), std::nullopt, {}, [self, chapter] {
                                            if (self)
                                                fireAndForget(self->restoreChapter(chapter),
                                                              QStringLiteral("restore chapter"));
                                        }};
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("彻底删除"), QColor::fromRgba(ThemeUtil::redAccentColor), {}, [self, chapter] {
            if (self)
                self->showHardDeleteDialog(chapter);
        }};
    if (OverlayHost* on = presenter_->host())
        menu.show(*on);
}

// Takes the pointer by value: a coroutine outlives the call that started it, and a reference could
// dangle once it is suspended.
QCoro::Task<> BookTrashWidget::restoreChapter(ChapterPtr chapter) {
    auto restore = logic_->restoreChapter(std::move(chapter));
    co_await std::move(restore);
}

void BookTrashWidget::showHardDeleteDialog(const ChapterPtr& chapter) {
    QPointer<BookTrashWidget> self(this);
    CustomAlertDialog dialog;
    dialog.title = QStringLiteral("彻底删除章节");
    dialog.content = QStringLiteral("彻底删除章节后，无法恢复，请谨慎操作！是否确认彻底删除？");
    // Nothing is deleted before this runs; the menu row only opens the dialog.
    dialog.confirmCallback = [self, chapter] {
        if (self)
            fireAndForget(self->hardDeleteChapter(chapter), QStringLiteral("hard delete chapter"));
    };
    if (OverlayHost* on = presenter_->host())
        dialog.show(*on);
}

QCoro::Task<> BookTrashWidget::hardDeleteChapter(ChapterPtr chapter) {
    auto remove = logic_->hardDeleteChapter(std::move(chapter));
    co_await std::move(remove);
}

void BookTrashWidget::showCleanTrashDialog() {
    OverlayHost* on = presenter_->host();
    // Without a host the question cannot be asked, so nothing is deleted.
    if (!on)
        return;
    QPointer<BookTrashWidget> self(this);
    CustomAlertDialog::emptyTrash([self] {
        if (self)
            fireAndForget(self->cleanTrash(), QStringLiteral("clean chapter trash"));
    }).show(*on);
}

// Waits for the whole list to be worked through and then shows one toast. With 3 failures it names
// that number; with 0 it shows cleanedToast.
QCoro::Task<> BookTrashWidget::cleanTrash() {
    HUDUtil::showLoading();
    auto clean = logic_->cleanTrash();
    const int failed = co_await std::move(clean);
    // A failed deletion keeps its row, and the toast says so instead of claiming success.
    HUDUtil::showToast(failed == 0 ? cleanedToast : QStringLiteral("有%1条记录未能删除").arg(failed));
}
