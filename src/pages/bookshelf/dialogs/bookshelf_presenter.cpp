/*
 * Opens the shelf's dialogs on the current overlay host. Each method fills a short-lived dialog
 * description, moves the callbacks into it and shows it; answers come back later through those
 * callbacks. When host() gives null nothing opens and the callbacks are dropped uncalled.
 */
#include "pages/bookshelf/dialogs/bookshelf_presenter.h"

#include "pages/bookshelf/dialogs/data_sync_dialog.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/dialogs/move_group_dialog.h"
#include "widget/single_field_dialog.h"

void BookshelfPresenter::editBook(std::optional<BookEntity> book, QString groupId,
                                  std::function<void(const BookEntity&)> onSaved) {
    // The description dies when this method returns, so whatever show() opens has to hold its own
    // copies of the callback and the book.
    EditBookDialog dialog;
    dialog.book = std::move(book);
    dialog.groupId = std::move(groupId);
    dialog.callback = std::move(onSaved);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

void BookshelfPresenter::pickGroup(std::function<void(const QString& groupId)> chosen,
                                   std::function<void()> afterCreate) {
    MoveGroupDialog dialog;
    dialog.afterCreate = std::move(afterCreate);
    dialog.callback = std::move(chosen);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

void BookshelfPresenter::openDataSync() {
    // lock() gives null, rather than throwing, when no shared pointer owns this presenter.
    if (OverlayHost* on = host())
        DataSyncDialog{weak_from_this().lock()}.show(*on);
}

void BookshelfPresenter::askNewGroupName(std::function<void(const QString& name)> create) {
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("新建分组");
    dialog.hint = QStringLiteral("请输入分组名称");
    dialog.confirmText = QStringLiteral("新建分组");
    dialog.maxLength = 40;
    dialog.callback = std::move(create);
    if (OverlayHost* on = host())
        dialog.show(*on);
}

void BookshelfPresenter::askGroupRename(QString current, std::function<void(const QString& name)> rename) {
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("修改分组名称");
    dialog.initialText = std::move(current);
    dialog.hint = QStringLiteral("请输入新的分组名称");
    // The same limit as for a new group's name; change both together.
    dialog.maxLength = 40;
    dialog.callback = std::move(rename);
    if (OverlayHost* on = host())
        dialog.show(*on);
}
