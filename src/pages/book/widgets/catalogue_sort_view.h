#pragma once

#include "pages/book/logics/catalogue_sort_logic.h"

#include <QWidget>

#include <functional>

class ReorderableList;
class CatalogueModeHeader;
class EditorConfigLogic;

// What the catalogue's two sort views share: the header with "完成" (which runs `onClose`), the
// list whose rows are put in order by dragging, the store that writes each drop's order, and the
// read of the book they start with. A view says how its model loads, orders and paints rows.
class CatalogueSortView : public QWidget {
    Q_OBJECT
public:
    ReorderableList* list() const { return list_; }
    SortOrderStore* store() const { return store_; }
    CatalogueModeHeader* header() const { return header_; }
    bool isLoaded() const { return loaded_; }

Q_SIGNALS:
    void loaded();

protected:
    static constexpr int rowHeight = 50;

    // The rows' hover and the header's rule follow `config`.
    CatalogueSortView(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                      QWidget* parent);
    EditorConfigLogic* config() const { return config_; }
    // Reads the book; the view calls it once it is built.
    void start(const char* readName);
    // Shows the model's rows again, in its order, and repaints them.
    void showRows();
    void updateRows();

    // The model's part: fill from the book (nothing: empty), its row keys, moving `dragged` over
    // `target`, the order to store, and the stamps of what was stored.
    virtual void loadModel(const BookEntity* book) = 0;
    virtual QStringList rowKeys() const = 0;
    virtual bool reorder(const QString& dragged, const QString& target) = 0;
    virtual QList<SortPlacement> placements() = 0;
    virtual void stamp(const SortOrderStore::Result& result) = 0;
    virtual QWidget* makeRow(const QString& key) = 0;

    // The row of a chapter or outline entry: its title, words and last change, with a handle.
    QWidget* makeChapterRow(std::function<ChapterPtr()> chapter);

private:
    QCoro::Task<> readBook();

    QString bookId_;
    std::function<void()> onClose_;
    EditorConfigLogic* config_;
    CatalogueModeHeader* header_ = nullptr;
    ReorderableList* list_;
    SortOrderStore* store_;
    bool loaded_ = false;
};
