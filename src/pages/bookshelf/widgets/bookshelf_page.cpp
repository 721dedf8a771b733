#include "pages/bookshelf/widgets/bookshelf_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/dialogs/conflict_chapter_list_dialog.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/dialogs/move_group_dialog.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/dirty_tip_widget.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "services/book_io/book_ie_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/single_field_dialog.h"
#include "widget/svg_asset_widget.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
BookshelfPage::ExportPresenter& exportPresenter() {
    static BookshelfPage::ExportPresenter presenter;
    return presenter;
}

// "码字台" with the short gradient bar that marks the current view.
class ShelfTitle : public QWidget {
public:
    ShelfTitle() {
        QFont f = font();
        f.setPixelSize(18);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setFixedSize(fontMetrics().horizontalAdvance(BookshelfLogic::rootName) + 4, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(ThemeUtil::titleColor());
        // The text centred in the box like the links beside it; the bar under it.
        p.drawText(QRect(0, 9, width(), 30), Qt::AlignLeft | Qt::AlignVCenter, BookshelfLogic::rootName);
        QLinearGradient g(0, 0, 30, 0);
        g.setColorAt(0, QColor::fromRgba(0xFFA1C4FD));
        g.setColorAt(1, QColor::fromRgba(0xFFC2E9FB));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0, 41, 30, 4), 2, 2);
    }
};

} // namespace

void BookshelfPage::setExportPresenter(ExportPresenter presenter) {
    exportPresenter() = std::move(presenter);
}

BookshelfPage::BookshelfPage(QWidget* parent)
    : QWidget(parent)
    , logic_(new BookshelfLogic)
    , grid_(new ShelfGridWidget) {
    logic_->setParent(this);
    logic_->onInit();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(100);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(30, 26, 30, 0);
    row->setSpacing(24);
    row->addWidget(new ShelfTitle, 0, Qt::AlignVCenter);
    auto* trashLabel =
        new ThemedLabel(QStringLiteral("书籍回收站"), 16, [] { return ThemeUtil::subtitleColor(); });
    trash_ = new MouseHover(trashLabel, nullptr);
    trash_->setCursor(Qt::PointingHandCursor);
    trash_->setFixedSize(trashLabel->sizeHint().width() + 4, 30);
    trash_->setOnTap([this](QWidget*, QPoint) { pushAndReload(QStringLiteral("/bookTrash")); });
    row->addWidget(trash_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* right = new QHBoxLayout;
    right->setSpacing(12);
    right->addWidget(new DirtyTipWidget);
    QPointer<BookshelfLogic> logic(logic_);
    auto* sync = new SyncHandleWidget(
        1,
        [logic](const SyncStateUpdateEvent& e) {
            if (logic)
                logic->onSyncState(e);
        },
        [] { ConflictChapterListDialog{}.show(); });
    sync->setFixedHeight(30);
    right->addWidget(sync);
    more_ = new ShelfMoreButton;
    more_->setOnTap([this](QWidget*, QPoint) { showMoreMenu(); });
    right->addWidget(more_);
    row->addLayout(right);
    column->addWidget(header);
    column->addWidget(grid_, 1);

    connect(logic_, &BookshelfLogic::changed, this, [this] { rebuild(); });
    rebuild();
    fireAndForget(logic_->getData(), QStringLiteral("BookshelfLogic.getData"));
}

BookshelfPage::~BookshelfPage() {
    logic_->onClose();
}

void BookshelfPage::rebuild() {
    QList<ShelfCell*> cells;
    if (logic_->shelfList().isEmpty() && logic_->loadCount() > 0) {
        auto placeholder = std::make_shared<BookEntity>();
        placeholder->name = QStringLiteral("点击新建书籍");
        placeholder->author = QStringLiteral("佚名");
        auto* cell = new ShelfCell(ShelfItem(placeholder), false, false);
        cell->cover()->setOnTap([this](QWidget*, QPoint) { showCreateBookDialog(); });
        cells.append(cell);
    }
    for (const ShelfItem& item : logic_->shelfList()) {
        auto* cell = new ShelfCell(item, true, true);
        cell->cover()->setOnTap([this, item](QWidget*, QPoint) { openItem(item); });
        cell->cover()->setOnSecondaryTap([this, item](QWidget*, QPoint pos) {
            if (const auto* book = std::get_if<BookPtr>(&item))
                showBookMenu(*book, pos);
            else if (const auto* group = std::get_if<GroupPtr>(&item))
                showGroupMenu(*group, pos);
        });
        cells.append(cell);
    }
    grid_->setCells(cells);
}

std::function<void()> BookshelfPage::reloader() const {
    return [logic = QPointer<BookshelfLogic>(logic_)] {
        if (logic)
            fireAndForget(logic->getData(), QStringLiteral("BookshelfLogic.getData"));
    };
}

void BookshelfPage::pushAndReload(const QString& route, const QString& argument) {
    if (auto* nav = BookshelfNavigator::of(this))
        nav->push(route, argument, reloader());
}

void BookshelfPage::openItem(const ShelfItem& item) {
    if (const auto* group = std::get_if<GroupPtr>(&item)) {
        pushAndReload(QStringLiteral("/bookGroup"), (*group)->id);
        return;
    }
    const BookPtr book = std::get<BookPtr>(item);
    fireAndForget(logic_->openBook(book->id), QStringLiteral("BookshelfLogic.openBook"));
}

void BookshelfPage::showCreateBookDialog() {
    EditBookDialog dialog;
    dialog.groupId = QString();
    dialog.callback = [reload = reloader()](const BookEntity&) { reload(); };
    dialog.show();
}

void BookshelfPage::showMoreMenu() {
    QPointer<BookshelfLogic> logic(logic_);
    const auto reload = reloader();
    CustomPopoverMenu menu;
    menu.target = more_;
    menu.width = 105;
    menu.items = {
        {QStringLiteral("新建书籍"), std::nullopt, QStringLiteral("assets/svgs/add_circle_stroke.svg"),
         [this] { showCreateBookDialog(); }},
        {QStringLiteral("新建分组"), std::nullopt, QStringLiteral("assets/svgs/group_add.svg"),
         [logic] {
             SingleFieldDialog dialog;
             dialog.title = QStringLiteral("新建分组");
             dialog.hint = QStringLiteral("请输入分组名称");
             dialog.confirmText = QStringLiteral("新建分组");
             dialog.maxLength = 40;
             dialog.callback = [logic](const QString& name) {
                 if (logic)
                     fireAndForget(logic->createGroup(name), QStringLiteral("BookshelfLogic.createGroup"));
             };
             dialog.show();
         }},
        {QStringLiteral("作品排序"), std::nullopt, QStringLiteral("assets/svgs/article_sort.svg"),
         [this] { pushAndReload(QStringLiteral("/bookSort"), QString()); }},
        {QStringLiteral("批量操作"), std::nullopt, QStringLiteral("assets/svgs/batch.svg"),
         [this] { pushAndReload(QStringLiteral("/bookBatchEdit"), QString()); }},
        {QStringLiteral("导入书籍"), std::nullopt, QStringLiteral("assets/svgs/article_import.svg"),
         [reload] { importBooksThenReload(reload); }},
    };
    menu.show();
}

void BookshelfPage::showBookMenu(BookPtr book, QPoint windowPos) {
    showShelfBookMenu(logic_, std::move(book), windowPos, reloader());
}

void ShelfBookMenu::show(QPoint windowPos) const {
    const BookPtr book = this->book;
    const auto reload = this->reload;
    const auto move = this->move;
    const auto remove = this->remove;
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.items = {
        {QStringLiteral("修改信息"), std::nullopt, QString(),
         [book, reload] {
             EditBookDialog dialog;
             dialog.book = *book;
             dialog.callback = [reload](const BookEntity&) { reload(); };
             dialog.show();
         }},
        {QStringLiteral("移动分组"), std::nullopt, QString(),
         [book, move, reload] {
             MoveGroupDialog dialog;
             dialog.afterCreate = reload;
             dialog.callback = [book, move](const QString& groupId) { move(book, groupId); };
             dialog.show();
         }},
        {QStringLiteral("导出书籍"), std::nullopt, QString(),
         [book] {
             if (exportPresenter())
                 exportPresenter()(*book);
         }},
        {QStringLiteral("删除书籍"), QColor::fromRgba(ThemeUtil::redAccentColor), QString(),
         [book, remove] {
             CustomAlertDialog alert;
             alert.title = QStringLiteral("删除书籍");
             alert.content = ShelfBookMenu::deleteQuestion;
             alert.confirmCallback = [book, remove] { remove(book); };
             alert.show();
         }},
    };
    menu.show();
}

void importBooksThenReload(std::function<void()> reload) {
    auto run = [](std::function<void()> reload) -> QCoro::Task<> {
        co_await BookIEUtil::showSelectImportBookFileDialog();
        reload();
    };
    auto task = run(std::move(reload));
    fireAndForget(std::move(task), QStringLiteral("BookIEUtil.showSelectImportBookFileDialog"));
}

void showRenameGroupDialog(const QString& current, std::function<void(const QString&)> rename) {
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("修改分组名称");
    dialog.initialText = current;
    dialog.hint = QStringLiteral("请输入新的分组名称");
    dialog.maxLength = 40;
    dialog.callback = std::move(rename);
    dialog.show();
}

void BookshelfPage::showGroupMenu(GroupPtr group, QPoint windowPos) {
    QPointer<BookshelfLogic> logic(logic_);
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.items = {
        {QStringLiteral("修改分组"), std::nullopt, QString(),
         [group, logic] {
             showRenameGroupDialog(group->name, [group, logic](const QString& name) {
                 if (logic)
                     fireAndForget(logic->renameGroup(group, name),
                                   QStringLiteral("BookshelfLogic.renameGroup"));
             });
         }},
        {QStringLiteral("解散分组"), QColor::fromRgba(ThemeUtil::redAccentColor), QString(),
         [group, logic] {
             const auto dissolve = [group, logic] {
                 if (logic)
                     fireAndForget(logic->deleteGroup(group), QStringLiteral("BookshelfLogic.deleteGroup"));
             };
             if (!BookshelfLogic::groupNeedsConfirm(*group)) {
                 dissolve();
                 return;
             }
             CustomAlertDialog alert;
             alert.title = QStringLiteral("解散分组");
             alert.content = QStringLiteral("解散分组，组内书籍会默认回到码字台，是否确认解散？");
             alert.confirmCallback = dissolve;
             alert.show();
         }},
    };
    menu.show();
}
