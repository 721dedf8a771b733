#pragma once

#include "entity/book_entity.h"

#include <QList>
#include <QPointer>

#include <functional>

class BookEditorPresenter;
class BookMenuLogic;
class OverlayHost;
class QWidget;

// What the catalogue sidebar opens: the names of new chapters and volumes, the confirmations of
// deletes, the outline kinds, the exports, the chapter import, the book's form and the batch-edit
// view. The catalogue widget hands one to its row views; this one opens the studio's dialogs on
// the catalogue controller it was made for. Tests derive from it to record what would open.
class CataloguePresenter {
public:
    // `editor` opens the book's form and builds the batch-edit view; without one they do nothing.
    explicit CataloguePresenter(BookMenuLogic* logic, BookEditorPresenter* editor = nullptr);
    virtual ~CataloguePresenter();

    // The window's overlay, from the editor presenter; null without one (nothing opens).
    OverlayHost* host() const;

    // "新建章节" of a volume's menu (null: outside volumes); the volume's next title is offered.
    virtual void createChapter(const VolumePtr& volume);
    // "新建章节" of the header: straight to the name when the book has no volumes, else first the
    // section ("未分卷" or a volume).
    virtual void createChapterInSection();
    virtual void createVolume();
    virtual void renameVolume(const VolumePtr& volume);
    virtual void createOutline();
    // "修改类型": the six kinds in the single-choice dialog, the entry's own preselected.
    virtual void changeOutlineType(const ChapterPtr& entry);
    // The export of one chapter or several (a volume's); none: a toast.
    virtual void exportChapters(const QList<ChapterPtr>& chapters);
    virtual void exportBook();
    virtual void deleteChapter(const ChapterPtr& chapter);
    virtual void deleteVolume(const VolumePtr& volume);
    virtual void deleteBook();
    // "导入章节": a .txt file, then its place in the book.
    virtual void importChapter();
    // "修改信息": the book's form; the catalogue reads the book again once it is stored.
    virtual void editBookInfo();
    // Mode 3's view of the book; `onClose` leaves it. Without an editor presenter there is none
    // and the catalogue stays on its tabs.
    virtual bool canBatchEdit() const;
    virtual QWidget* createBatchEditView(std::function<void()> onClose);

protected:
    QPointer<BookMenuLogic> logic_;
    BookEditorPresenter* editor_;
};
