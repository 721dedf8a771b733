#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The catalogue's batch mode: the open book's volumes and loose chapters (no outline entries),
// read into a copy of its own, and the chapters the author selects in it. The selected chapters
// are moved to a volume, merged into a new chapter, read again for export or moved to the trash;
// each store ends with a fresh read of the copy. The editor's tree is left alone: it is re-read
// when the author leaves the mode.
class ChapterBatchEditLogic : public BaseLogic {
    Q_OBJECT
public:
    // Shown when an action could not store its changes; the mode stays usable.
    static inline const QString moveFailedToast = QStringLiteral("移至分卷失败");
    static inline const QString mergeFailedToast = QStringLiteral("合并章节失败");
    static inline const QString deleteFailedToast = QStringLiteral("删除章节失败");

    explicit ChapterBatchEditLogic(QString bookId, QObject* parent = nullptr);

    const QString& bookId() const { return bookId_; }
    // The mode's copy; null until read, or when the book is gone.
    const BookPtr& book() const { return book_; }

    bool isSomethingSelected() const;
    bool isAllSelected() const;
    // Volumes in order with their selected chapters, then the selected chapters outside volumes.
    QList<ChapterPtr> selectedChapters() const;
    // An action starts only with something selected and no other store running: one started
    // meanwhile would work on a selection that is about to be replaced.
    bool canStartAction() const { return !busy_ && isSomethingSelected(); }

    // "全选": selects every chapter, or clears them all when all are selected already.
    void selectAll();
    // A volume's check box: selects the rest of its chapters, or clears them all when none is left.
    void toggleVolumeSelection(const VolumePtr& volume);
    void toggleChapter(const ChapterPtr& chapter);
    void toggleExpand(const VolumePtr& volume);

    // Reads the book again, keeping open volumes open; the selection starts empty.
    QCoro::Task<> reload();
    // Appends the selected chapters to the volume ("" outside volumes) in visiting order, in one
    // transaction; chapters already there stay where they are. Panes showing a moved chapter take
    // its new columns.
    QCoro::Task<> moveSelectedTo(QString volumeId);
    // A new chapter holding each selected chapter's stored title and text, last in the last volume
    // that held one of them (outside volumes when none did); the originals stay.
    QCoro::Task<> mergeSelected(QString title);
    // Trashes each selected chapter with its own transaction, clearing the book's recent chapter
    // when it goes, and tells the panes of each; the author confirmed them all, so the rest go
    // even when one fails or the mode closes meanwhile.
    QCoro::Task<> deleteSelected();
    // The selected chapters with the title and text stored now (a pane may have changed them since
    // the read); empty when the mode closed meanwhile.
    QCoro::Task<QList<ChapterPtr>> readSelectedForExport();

Q_SIGNALS:
    // After every read of the book.
    void reloaded();

private:
    QString bookId_;
    BookPtr book_;
    bool busy_ = false;
};
