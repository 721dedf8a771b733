#pragma once

#include "pages/book/logics/catalogue_sort_logic.h"

#include <QWidget>

#include <functional>

class ReorderableList;
class CatalogueModeHeader;

// The catalogue's outline sort view: every outline entry of the book, of all types, in one list
// put in order by dragging. Each drop numbers the entries 1..n; "完成" runs `onClose`.
class BookOutlineSortWidget : public QWidget {
    Q_OBJECT
public:
    BookOutlineSortWidget(QString bookId, std::function<void()> onClose, QWidget* parent = nullptr);

    OutlineSortModel& model() { return model_; }
    ReorderableList* list() const { return list_; }
    SortOrderStore* store() const { return store_; }
    CatalogueModeHeader* header() const { return header_; }
    bool isLoaded() const { return loaded_; }

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> getBook();
    QWidget* makeRow(const QString& key);
    void updateRows();

    QString bookId_;
    std::function<void()> onClose_;
    OutlineSortModel model_;
    CatalogueModeHeader* header_;
    ReorderableList* list_;
    SortOrderStore* store_;
    bool loaded_ = false;
};
