#pragma once

#include "pages/bookshelf/logics/book_sort_logic.h"

#include <QWidget>

class ReorderableList;
class ShelfBackButton;

// Puts one shelf level in order by dragging its tiles; each finished drag is stored at once.
// The tiles only move: no hover counts, no clicks, no menus.
class BookshelfSortPage : public QWidget {
    Q_OBJECT
public:
    explicit BookshelfSortPage(const QString& groupId, QWidget* parent = nullptr);

    BookSortLogic* logic() const { return logic_; }
    ReorderableList* list() const { return list_; }
    ShelfBackButton* backButton() const { return back_; }

    static inline const QString hint = QStringLiteral("*拖拽书籍或分组，完成排序");

private:
    void rebuild();
    void applyCellLayout();

    BookSortLogic* logic_;
    ShelfBackButton* back_;
    ReorderableList* list_;
};
