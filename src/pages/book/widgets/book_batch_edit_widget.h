#pragma once

#include "entity/book_entity.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class BatchRowsView;
class EditorConfigLogic;
class MouseHover;
class QScrollArea;

// The catalogue's batch mode: the open book's volumes and loose chapters (no outline entries),
// read into a copy of its own; the author selects chapters and moves them to a volume, merges
// them into a new chapter, exports them or moves them to the trash. The editor's tree is
// re-read only when the author leaves with "完成" (`onClose`).
class BookBatchEditWidget : public QWidget {
    Q_OBJECT
public:
    // Asks for the target volume of a move ("" for outside volumes) and hands it to `chosen`: the
    // editor's presenter opens the move-to-volume dialog. Without one a move does nothing.
    using MoveTargetPicker =
        std::function<void(QString bookId, std::function<void(QString volumeId)> chosen)>;

    // Shown when an action could not store its changes; the view stays usable.
    static inline const QString moveFailedToast = QStringLiteral("移至分卷失败");
    static inline const QString mergeFailedToast = QStringLiteral("合并章节失败");
    static inline const QString deleteFailedToast = QStringLiteral("删除章节失败");

    static constexpr int rowHeight = 50;
    static constexpr int barHeight = 44;
    static constexpr int checkAreaWidth = 44;

    BookBatchEditWidget(QString bookId, std::function<void()> onClose, MoveTargetPicker moveTargetPicker = {},
                        QWidget* parent = nullptr);
    ~BookBatchEditWidget() override;

    const QString& bookId() const { return bookId_; }
    // The view's copy; null until read, or when the book is gone.
    const BookPtr& book() const { return book_; }

    bool isSomethingSelected() const;
    bool isAllSelected() const;
    // Volumes in order with their selected chapters, then the selected chapters outside volumes.
    QList<ChapterPtr> selectedChapters() const;

    // The four actions of the bottom bar; none does anything while nothing is selected.
    void moveToVolume();
    void mergeChapters();
    void exportChapters();
    void deleteChapters();

    // What the actions store, each ending with a fresh read of the book.
    QCoro::Task<> moveSelectedTo(QString volumeId);
    QCoro::Task<> mergeSelected(QString title);
    QCoro::Task<> deleteSelected();
    // Reads the book again, keeping open volumes open; the selection starts empty.
    QCoro::Task<> reload();

Q_SIGNALS:
    // After every read of the book.
    void reloaded();

private:
    friend class BatchRowsView;
    void selectAll();
    void toggleVolumeSelection(const VolumePtr& volume);
    void toggleChapter(const ChapterPtr& chapter);
    void toggleExpand(const VolumePtr& volume);
    void rebuild();
    bool startOperation();
    QCoro::Task<> exportSelected();
    QColor coverColor() const;
    bool isNormalBgStyle() const;

    QString bookId_;
    std::function<void()> onClose_;
    MoveTargetPicker moveTargetPicker_;
    BookPtr book_;
    bool busy_ = false;
    EditorConfigLogic* config_ = nullptr;
    QWidget* header_ = nullptr;
    MouseHover* selectAll_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    BatchRowsView* rows_ = nullptr;
    QWidget* bar_ = nullptr;
    QList<MouseHover*> actions_;
};
