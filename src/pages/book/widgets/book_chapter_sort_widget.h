#pragma once

#include "pages/book/widgets/catalogue_sort_view.h"

// The catalogue's chapter sort view: the book's volumes and the chapters outside volumes, put in
// order by dragging their handles; a tap on a volume opens or closes it. Each drop stores what it
// changed; "完成" runs `onClose`.
class BookChapterSortWidget : public CatalogueSortView {
    Q_OBJECT
public:
    BookChapterSortWidget(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                          QWidget* parent = nullptr);

    ChapterSortModel& model() { return model_; }

private:
    void loadModel(const BookEntity* book) override;
    QStringList rowKeys() const override { return model_.rowKeys(); }
    bool reorder(const QString& dragged, const QString& target) override;
    QList<SortPlacement> placements() override { return model_.placements(); }
    void stamp(const SortOrderStore::Result& result) override;
    QWidget* makeRow(const QString& key) override;

    ChapterSortModel model_;
};
