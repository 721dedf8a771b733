#pragma once

#include "entity/chapter_entity.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CataloguePresenter;
class ChapterTrashLogic;
class CatalogueModeHeader;
class EditorConfigLogic;
class QScrollArea;
class QVBoxLayout;

// The catalogue's chapter trash: the book's trashed chapters and outline entries, newest deletion
// first, with the time each has left; a row's menu restores it or deletes it for good, the clear
// button empties the list. "完成" runs `onClose`.
class BookTrashWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString cleanedToast = QStringLiteral("清空成功");

    // Its menu and confirmations show on the window of `presenter` (the catalogue's); its header's
    // rule and its rows' hover follow `config`.
    BookTrashWidget(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                    std::shared_ptr<CataloguePresenter> presenter, QWidget* parent = nullptr);

    const QList<ChapterPtr>& deletedList() const;
    CatalogueModeHeader* header() const { return header_; }
    QWidget* clearButton() const { return clear_; }
    // The rows, in list order.
    QList<QWidget*> rows() const;
    // The " - " part of a row: the title of the volume with that id among all of the book's.
    QString volumeTitle(const QString& volumeId) const;

    QCoro::Task<> getData();
    // How many reads have finished.
    int readCount() const { return reads_; }
    QCoro::Task<> restoreChapter(ChapterPtr chapter);
    QCoro::Task<> hardDeleteChapter(ChapterPtr chapter);
    // Removes every listed record for good, one transaction each; those that fail stay listed.
    QCoro::Task<> cleanTrash();

    void showRowMenu(const ChapterPtr& chapter, QPoint windowPos);
    void showHardDeleteDialog(const ChapterPtr& chapter);
    void showCleanTrashDialog();

Q_SIGNALS:
    // After each read.
    void reloaded();

private:
    void rebuild();

    std::function<void()> onClose_;
    EditorConfigLogic* config_;
    std::shared_ptr<CataloguePresenter> presenter_;
    ChapterTrashLogic* logic_;
    CatalogueModeHeader* header_;
    QWidget* clear_;
    QScrollArea* scroll_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsColumn_;
    int reads_ = 0;
};
