#pragma once

#include "pages/book/logics/catalogue_sort_logic.h"

#include <QWidget>

#include <functional>

class ReorderableList;
class CatalogueModeHeader;

// The catalogue's chapter sort view: the book's volumes and the chapters outside volumes, put in
// order by dragging their handles. Each drop stores what it changed; "完成" runs `onClose`.
class BookChapterSortWidget : public QWidget {
    Q_OBJECT
public:
    BookChapterSortWidget(QString bookId, std::function<void()> onClose, QWidget* parent = nullptr);

    ChapterSortModel& model() { return model_; }
    ReorderableList* list() const { return list_; }
    SortOrderStore* store() const { return store_; }
    CatalogueModeHeader* header() const { return header_; }
    bool isLoaded() const { return loaded_; }

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> getBook();
    QWidget* makeRow(const QString& key);
    bool onReorder(const QString& dragged, const QString& target);
    void updateRows();

    QString bookId_;
    std::function<void()> onClose_;
    ChapterSortModel model_;
    CatalogueModeHeader* header_;
    ReorderableList* list_;
    SortOrderStore* store_;
    bool loaded_ = false;
};
