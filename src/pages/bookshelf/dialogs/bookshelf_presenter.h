#pragma once

#include "pages/bookshelf/logics/shelf_presenter.h"

// The shelf's presenter with the shelf's own dialogs; the dialogs of other screens open only in the
// studio's, which derives from this one.
class BookshelfPresenter : public ShelfPresenter {
public:
    using ShelfPresenter::ShelfPresenter;

    void editBook(std::optional<BookEntity> book, QString groupId,
                  std::function<void(const BookEntity&)> onSaved) override;
    void pickGroup(std::function<void(const QString& groupId)> chosen,
                   std::function<void()> afterCreate) override;
    // The sync dialog's conflict list opens through this presenter while a shared pointer holds it.
    void openDataSync() override;
    void askNewGroupName(std::function<void(const QString& name)> create) override;
    void askGroupRename(QString current, std::function<void(const QString& name)> rename) override;
};
