/*
 * Turns the catalogue's actions into dialogs or calls on the editor presenter, and the answers
 * into calls on the controller. Dialogs open on the overlay that the editor presenter supplies;
 * when it is null, no dialog is shown and the action ends there. An answer can come after the
 * controller has been destroyed, so the callbacks hold it in a QPointer and test that before use.
 * Controller work that returns a task is started with fireAndForget under a label, so the method
 * does not wait for its result.
 */
#include "pages/book/widgets/catalogue_presenter.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "pages/book/dialogs/create_outline_dialog.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "widget/custom_alert_dialog.h"
#include "widget/single_field_dialog.h"
#include "widget/single_selection_dialog.h"

#include <algorithm>

namespace {
constexpr int catalogueNameLimit = 40;

void openCatalogueNameDialog(OverlayHost* host, const QString& title, const QString& initial,
                             const QString& hint, std::function<void(const QString&)> done) {
    // Without an overlay `done` is dropped unrun, so callers need no check of their own before
    // asking for a name.
    if (!host)
        return;
    SingleFieldDialog dialog;
    dialog.title = title;
    dialog.initialText = initial;
    dialog.hint = hint;
    // New chapters, new volumes and renamed volumes all come through here and share this limit;
    // the callbacks pass the text on as they get it.
    dialog.maxLength = catalogueNameLimit;
    dialog.callback = std::move(done);
    dialog.show(*host);
}

void confirmCatalogueDelete(OverlayHost* host, const QString& title, const QString& content,
                            std::function<void()> action) {
    // `action` runs only from the dialog's confirmation: with no overlay to ask on, nothing is
    // deleted.
    if (!host)
        return;
    CustomAlertDialog dialog;
    dialog.title = title;
    dialog.content = content;
    dialog.confirmCallback = std::move(action);
    dialog.show(*host);
}

// The name of a new chapter in `volume` (null: outside volumes).
void openChapterNameDialog(OverlayHost* host, QPointer<BookMenuLogic> logic, const VolumePtr& volume) {
    // The suggestion is worked out once, from the volume's chapters at the moment of opening.
    // Outside volumes the field starts empty.
    const QString initial = volume ? BookMenuLogic::nextChapterTitle(volume->chapterList) : QString();
    openCatalogueNameDialog(host, QStringLiteral("新建章节"), initial, QStringLiteral("请输入章节名称"),
                            [logic, volume](const QString& text) {
                                // `volume` is captured by value because the reference parameter is
                                // gone when the answer comes. A null one is passed on as it is and
                                // still means outside volumes.
                                if (logic)
                                    fireAndForget(logic->createChapter(volume, text),
                                                  QStringLiteral("create chapter"));
                            });
}

// `guard` is a by-value parameter, so the coroutine's frame keeps its own QPointer across the wait
// for the file.
QCoro::Task<> importCatalogueChapter(QPointer<BookMenuLogic> guard, BookEditorPresenter* editor) {
    auto pick = BookMenuLogic::pickImportChapter();
    const auto imported = co_await std::move(pick);
    // No chosen file ends the import with nothing changed. The controller is tested only after the
    // wait, since it can be destroyed while the choice is open.
    if (!imported || !guard)
        co_return;
    // Copied out of `imported` because the move-target callback needs them after this coroutine
    // has ended.
    const QString title = imported->title;
    const QString content = imported->content;
    // The chapter is not created until a target volume id is delivered to the first callback; the
    // second only has the controller refresh the book.
    editor->pickMoveTarget(
        guard->bookId(),
        [guard, title, content](const QString& volumeId) {
            if (guard)
                fireAndForget(guard->createImportChapter(content, title, volumeId),
                              QStringLiteral("import chapter"));
        },
        [guard] {
            if (guard)
                guard->updateBookInfo();
        });
}
} // namespace

CataloguePresenter::CataloguePresenter(BookMenuLogic* logic, BookEditorPresenter* editor)
    : logic_(logic)
    , editor_(editor) {}

CataloguePresenter::~CataloguePresenter() = default;

OverlayHost* CataloguePresenter::host() const {
    return editor_ ? editor_->host() : nullptr;
}

void CataloguePresenter::createChapter(const VolumePtr& volume) {
    openChapterNameDialog(host(), logic_, volume);
}

void CataloguePresenter::createChapterInSection() {
    // Both are needed before anything is shown: the overlay for either dialog, the controller for
    // its list of volumes.
    OverlayHost* on = host();
    if (!on || !logic_)
        return;
    // This copy is what the dialog lists and what its callback indexes, so a reload of the book in
    // between cannot shift the chosen row to another volume.
    const QList<VolumePtr> volumes = logic_->book().volumeList;
    if (volumes.isEmpty()) {
        openChapterNameDialog(on, logic_, nullptr);
        return;
    }
    SingleSelectionDialog dialog;
    dialog.title = QStringLiteral("请选择分卷");
    dialog.items << QStringLiteral("未分卷");
    for (const auto& v : volumes)
        dialog.items << v->title;
    dialog.selectedIndex = 0;
    // Row 0 is the entry outside volumes, so volume rows are one off: row 2 gives
    // volumes.value(1), the second volume. An index past the end gives a null volume instead of
    // reading out of range.
    dialog.callback = [on, guard = logic_, volumes](int index) {
        if (guard)
            openChapterNameDialog(on, guard, index > 0 ? volumes.value(index - 1) : VolumePtr());
    };
    dialog.show(*on);
}

void CataloguePresenter::createVolume() {
    openCatalogueNameDialog(host(), QStringLiteral("新建分卷"), {}, QStringLiteral("请输入分卷名称"),
                            [guard = logic_](const QString& text) {
                                if (guard)
                                    fireAndForget(guard->createVolume(text), QStringLiteral("create volume"));
                            });
}

// `volume` must not be null: its title is read at once to fill the field.
void CataloguePresenter::renameVolume(const VolumePtr& volume) {
    openCatalogueNameDialog(
        host(), QStringLiteral("重命名分卷"), volume->title, QStringLiteral("请输入新的分卷名称"),
        [guard = logic_, volume](const QString& text) {
            if (guard)
                fireAndForget(guard->renameVolume(volume, text), QStringLiteral("rename volume"));
        });
}

void CataloguePresenter::createOutline() {
    OverlayHost* on = host();
    if (!on || !logic_)
        return;
    // The book id and the outline type are read now and stay fixed for this dialog. The created
    // entry is ignored by the callback, which refreshes the whole book instead.
    CreateOutlineDialog dialog(logic_->bookId(), logic_->createOutlineType(),
                               [guard = logic_](const ChapterPtr&) {
                                   if (guard)
                                       guard->updateBookInfo();
                               });
    dialog.config = editor_ ? editor_->config() : nullptr;
    dialog.show(*on);
}

void CataloguePresenter::changeOutlineType(const ChapterPtr& entry) {
    OverlayHost* on = host();
    if (!on)
        return;
    SingleSelectionDialog dialog;
    dialog.title = QStringLiteral("选择大纲类型");
    dialog.items = CreateOutlineDialog::kindNames();
    // Types count from 1 and rows from 0: type 3 selects row 2. The clamp keeps an unexpected type
    // on a real row, so type 0 gives -1 and then row 0. It needs at least one kind name, as
    // std::clamp requires the low bound not to exceed the high one.
    dialog.selectedIndex = std::clamp(int(entry->type) - 1, 0, int(dialog.items.size()) - 1);
    // The way back from row to type: row 2 is stored as type 3. Changing this offset means
    // changing the one in selectedIndex too.
    dialog.callback = [guard = logic_, entry](int index) {
        if (guard)
            fireAndForget(guard->changeOutlineType(entry, index + 1), QStringLiteral("outline type"));
    };
    dialog.show(*on);
}

void CataloguePresenter::exportChapters(const QList<ChapterPtr>& chapters) {
    // Tested before the editor presenter, so the toast appears even where no export could be
    // opened.
    if (chapters.isEmpty()) {
        HUDUtil::showToast(QStringLiteral("没有可导出章节"));
        return;
    }
    // The mode follows the count and not the menu used: a volume holding one chapter is exported
    // as a single chapter. The book argument stays empty because the chapters say what to export.
    if (editor_)
        editor_->openExport(chapters.size() == 1 ? ExportMode::singleChapter : ExportMode::multiChapter, {},
                            chapters);
}

void CataloguePresenter::exportBook() {
    if (!editor_ || !logic_)
        return;
    // The reverse of exportChapters: the book is filled in and the chapter list is left empty.
    editor_->openExport(ExportMode::book, logic_->book(), {});
}

void CataloguePresenter::deleteChapter(const ChapterPtr& chapter) {
    confirmCatalogueDelete(
        host(), QStringLiteral("删除章节"),
        QStringLiteral("是否确认删除章节？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的章节。"),
        [guard = logic_, chapter] {
            if (guard)
                fireAndForget(guard->deleteChapter(chapter), QStringLiteral("delete chapter"));
        });
}

// The volume is captured by value, so the confirmation acts on the one the menu was opened for,
// even if the rows were reloaded meanwhile.
void CataloguePresenter::deleteVolume(const VolumePtr& volume) {
    confirmCatalogueDelete(
        host(), QStringLiteral("删除分卷"),
        QStringLiteral(
            "是否确认删除分卷？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的分卷中的章节。"),
        [guard = logic_, volume] {
            if (guard)
                fireAndForget(guard->deleteVolume(volume), QStringLiteral("delete volume"));
        });
}

void CataloguePresenter::deleteBook() {
    confirmCatalogueDelete(
        host(), QStringLiteral("删除书籍"),
        QStringLiteral("是否确认删除书籍？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的书籍。"),
        [guard = logic_] {
            if (guard)
                fireAndForget(guard->deleteBook(), QStringLiteral("delete book"));
        });
}

void CataloguePresenter::importChapter() {
    if (!editor_)
        return;
    // The controller is not tested here; the coroutine does that once the file has been chosen.
    auto task = importCatalogueChapter(logic_, editor_);
    fireAndForget(std::move(task), QStringLiteral("import chapter"));
}

void CataloguePresenter::editBookInfo() {
    if (!editor_ || !logic_)
        return;
    editor_->editBookInfo(logic_->book(), [guard = logic_] {
        if (guard)
            guard->updateBookInfo();
    });
}

// Looks at the editor presenter only. createBatchEditView also needs the controller, so a caller
// must still expect null after a true answer.
bool CataloguePresenter::canBatchEdit() const {
    return editor_ != nullptr;
}

QWidget* CataloguePresenter::createBatchEditView(std::function<void()> onClose) {
    if (!editor_ || !logic_)
        return nullptr;
    return editor_->createBatchEditView(logic_->bookId(), std::move(onClose), nullptr);
}
