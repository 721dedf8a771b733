#pragma once

#include "entity/group_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/bookshelf/logics/shelf_books_logic.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <variant>

// One item of the root shelf: a book outside groups or a group with its live books.
using ShelfItem = std::variant<BookPtr, GroupPtr>;

// The root shelf: the books without a group and the groups in one order by sort, and what its
// menus do to them. Every action reloads the whole shelf and announces changed("").
class BookshelfLogic : public ShelfBooksLogic {
    Q_OBJECT
public:
    // Opens the book's editor on the window's navigator and completes when it has closed (true),
    // or when the window went with the editor still open (false); does nothing (true) when the
    // editor is already on top. The window installs it.
    using EditorOpener = std::function<QCoro::Task<bool>(BookEntity book)>;
    static void setEditorOpener(EditorOpener opener);
    // Starts a sync without waiting (the sync engine by default; tests install a recorder).
    using SyncStarter = std::function<void()>;
    static void setSyncStarter(SyncStarter starter);

    void onInit() override;
    void onClose() override;

    const QList<ShelfItem>& shelfList() const { return shelfList_; }
    int loadCount() const { return loadCount_; }

    QCoro::Task<> getData() override;
    QCoro::Task<> createGroup(QString name);
    QCoro::Task<> renameGroup(GroupPtr group, QString name);
    // The book goes to the end of the target ("" = the root shelf), even when it is there already.
    QCoro::Task<> moveBook(BookPtr book, QString groupId) override;
    QCoro::Task<> deleteBook(BookPtr book) override;
    // Dissolves the group: its books return to the root shelf with their sorts. False (and a
    // toast) when the store refused.
    QCoro::Task<bool> deleteGroup(GroupPtr group);
    // Whether dissolving asks first: only a group holding books does.
    static bool groupNeedsConfirm(const GroupEntity& group);
    // Reads the book with its tree and opens it unless it is gone; reloads either way. True when
    // the editor was asked to open it.
    QCoro::Task<bool> openBook(QString bookId) override;
    // The sync button's events: a finished sync reloads the shelf.
    void onSyncState(const SyncStateUpdateEvent& event);

    static inline const QString rootName = QStringLiteral("码字台");
    static inline const QString dissolveFailed = QStringLiteral("解散分组失败，请稍后重试");

private:
    QList<ShelfItem> shelfList_;
    int loadCount_ = 0;
    EventBus::Subscription loginSub_;
    EventBus::Subscription logoutSub_;
};

qint64 shelfSortOf(const ShelfItem& item);

// One level of the shelf by ascending sort: for "" the books outside groups and the groups (each
// with its live books), for a group id that group's books. Trashed books are not listed.
QCoro::Task<QList<ShelfItem>> loadShelfLevel(QString groupId);

// Stores a new group named exactly as given, last on the root shelf: one more than the highest
// sort of every group and every book outside groups, trashed books included.
QCoro::Task<GroupEntity> createShelfGroup(QString name);

// Puts the book at the end of the target ("" = the root shelf) and stores it, also when it is
// there already. The root's end counts its books and the trash, not the groups. Only the stored
// row's group and sort change; false when the store refused.
QCoro::Task<bool> moveShelfBook(BookPtr book, QString groupId);

// Stores the group's new name; the stored row's other fields stay. False when the store refused.
QCoro::Task<bool> renameShelfGroup(QString groupId, QString name);

// What became of a book opened from a shelf.
enum class ShelfOpen {
    missing,    // the book is gone: nothing opened
    closed,     // the editor has closed again
    windowGone, // the window closed with the editor still open: nothing is left to refresh
};
// Reads the live book with its tree and hands it to the installed editor opener, completing when
// the editor has closed.
QCoro::Task<ShelfOpen> openShelfBook(QString bookId);
