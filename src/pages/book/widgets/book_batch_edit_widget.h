#pragma once

#include "pages/book/logics/chapter_batch_edit_logic.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class BatchRowsView;
class BookEditorPresenter;
class EditorConfigLogic;
class MouseHover;
class QScrollArea;

// The catalogue's batch mode as the author sees it: the list of volumes and loose chapters with
// their check boxes, "全选" and "完成" above, the four actions below. It draws ChapterBatchEditLogic
// and forwards the clicks to it; the actions ask for their target, title or confirmation first.
// The editor's tree is re-read only when the author leaves with "完成" (`onClose`).
class BookBatchEditWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 50;
    static constexpr int barHeight = 44;
    static constexpr int checkAreaWidth = 44;

    // `presenter` opens the move-to-volume dialog and the export; without one a move and an export
    // do nothing. It outlives the view. The rows and bars are painted over the page of `config`.
    BookBatchEditWidget(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                        BookEditorPresenter* presenter = nullptr, QWidget* parent = nullptr);
    ~BookBatchEditWidget() override;

    ChapterBatchEditLogic* logic() const { return logic_; }
    const QString& bookId() const { return logic_->bookId(); }
    const BookPtr& book() const { return logic_->book(); }
    bool isSomethingSelected() const { return logic_->isSomethingSelected(); }
    bool isAllSelected() const { return logic_->isAllSelected(); }
    QList<ChapterPtr> selectedChapters() const { return logic_->selectedChapters(); }

    // The four actions of the bottom bar; none does anything while nothing is selected or while
    // another one stores.
    void moveToVolume();
    void mergeChapters();
    void exportChapters();
    void deleteChapters();

Q_SIGNALS:
    // After every read of the book.
    void reloaded();

private:
    friend class BatchRowsView;
    void rebuild();
    QCoro::Task<> exportSelected();
    QColor coverColor() const;
    bool isNormalBgStyle() const;

    ChapterBatchEditLogic* logic_;
    std::function<void()> onClose_;
    BookEditorPresenter* presenter_;
    EditorConfigLogic* config_ = nullptr;
    QWidget* header_ = nullptr;
    MouseHover* selectAll_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    BatchRowsView* rows_ = nullptr;
    QWidget* bar_ = nullptr;
    QList<MouseHover*> actions_;
};
