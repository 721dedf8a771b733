#pragma once

#include "entity/book_entity.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class OverlayHost;

// The one way the shelf pages open a dialog: the shelf's own (the book's form, the target group
// of a move, a group's name and the data sync, in BookshelfPresenter) and those of other screens (the export
// of a book and the list of chapters in conflict belong to the editor). Whoever composes the window hands the
// studio's own to the bookshelf tab, which hands it on to the pages and dialogs it builds; the base opens
// nothing, so a test derives from it to record what would open.
class ShelfPresenter : public std::enable_shared_from_this<ShelfPresenter> {
public:
    // `host`: the window's overlay, which outlives the shelf's pages; null opens nothing.
    explicit ShelfPresenter(OverlayHost* host = nullptr)
        : host_(host) {}
    virtual ~ShelfPresenter() = default;

    // Where the shelf's dialogs and pop-ups show: the window's overlay, null without a window.
    OverlayHost* host() const { return host_; }

    // "导出书籍" of a book's menu.
    virtual void exportBook(const BookEntity& book) { Q_UNUSED(book) }
    // The chapters in conflict, from the sync buttons of the shelf and of its sync dialog.
    virtual void openConflictList() {}
    // The book's form: a new book in `groupId` when `book` is empty, else that book's. `onSaved`
    // gets the stored record after the form has closed.
    virtual void editBook(std::optional<BookEntity> book, QString groupId,
                          std::function<void(const BookEntity&)> onSaved) {
        Q_UNUSED(book)
        Q_UNUSED(groupId)
        Q_UNUSED(onSaved)
    }

    // The target of a move: `chosen` gets "" for the root shelf or the group's id after the
    // author confirmed; `afterCreate` runs after a group was created on the way.
    virtual void pickGroup(std::function<void(const QString& groupId)> chosen,
                           std::function<void()> afterCreate = {}) {
        Q_UNUSED(chosen)
        Q_UNUSED(afterCreate)
    }
    // The state of the cloud sync, from the shelf's "有内容未云备份".
    virtual void openDataSync() {}
    // "新建分组": `create` gets the trimmed, non-empty name.
    virtual void askNewGroupName(std::function<void(const QString& name)> create) { Q_UNUSED(create) }
    // "修改分组名称", opening with `current`: `rename` gets the trimmed, non-empty name.
    virtual void askGroupRename(QString current, std::function<void(const QString& name)> rename) {
        Q_UNUSED(current)
        Q_UNUSED(rename)
    }

private:
    OverlayHost* host_;
};
