#pragma once

#include "pages/bookshelf/logics/book_batch_edit_logic.h"
#include "pages/bookshelf/logics/shelf_presenter.h"

#include <QWidget>

#include <memory>

class ShelfGridWidget;
class ShelfBackButton;
class ShelfHeaderAction;

// Selects books of one level and moves them to a group or into the trash in one go. A click on
// a tile toggles its mark; the two header actions work only while something is selected.
class BookshelfBatchEditPage : public QWidget {
    Q_OBJECT
public:
    BookshelfBatchEditPage(const QString& groupId, std::shared_ptr<ShelfPresenter> presenter,
                           QWidget* parent = nullptr);

    BookBatchEditLogic* logic() const { return logic_; }
    ShelfGridWidget* grid() const { return grid_; }
    ShelfHeaderAction* moveButton() const { return move_; }
    ShelfHeaderAction* deleteButton() const { return delete_; }

    void showSelectGroupDialog();
    void showDeleteDialog();

private:
    void rebuild();
    void refreshSelection();

    std::shared_ptr<ShelfPresenter> presenter_;
    BookBatchEditLogic* logic_;
    ShelfBackButton* back_;
    ShelfHeaderAction* move_;
    ShelfHeaderAction* delete_;
    ShelfGridWidget* grid_;
};

// The corner mark of a selected tile: a gradient triangle under a white check, 40 by 40, its
// top-right corner rounded.
class SelectionMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 40;
    explicit SelectionMark(QWidget* cover);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
