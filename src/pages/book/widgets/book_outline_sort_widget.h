#pragma once

#include "pages/book/widgets/catalogue_sort_view.h"

// The catalogue's outline sort view: every outline entry of the book, of all types, in one list
// put in order by dragging. Each drop numbers the entries 1..n; "完成" runs `onClose`.
class BookOutlineSortWidget : public CatalogueSortView {
    Q_OBJECT
public:
    BookOutlineSortWidget(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                          QWidget* parent = nullptr);

    OutlineSortModel& model() { return model_; }

private:
    void loadModel(const BookEntity* book) override;
    QStringList rowKeys() const override { return model_.rowKeys(); }
    bool reorder(const QString& dragged, const QString& target) override {
        return model_.reorder(dragged, target);
    }
    QList<SortPlacement> placements() override { return model_.placements(); }
    void stamp(const SortOrderStore::Result& result) override;
    QWidget* makeRow(const QString& key) override;

    OutlineSortModel model_;
};
