/*
 * Opens the editor's dialogs on one overlay host: each request fills in a dialog, hands over its
 * callbacks and shows it. Most methods return at once and deliver the answer through a callback;
 * `askUnsaved` gives a task to await instead. Where there is no host the callback methods return
 * without opening anything and never call back. Dialogs can stay open while panes and settings
 * change, so callbacks look the pane up again or hold it by a guarded pointer.
 */
#include "pages/book/widgets/book_editor_dialog_presenter.h"

#include "pages/book/dialogs/book_quick_input_dialog.h"
#include "pages/book/dialogs/chapter_history_dialog.h"
#include "pages/book/dialogs/conflict_chapter_list_dialog.h"
#include "pages/book/dialogs/editor_detect_sensitive_dialog.h"
#include "pages/book/dialogs/editor_random_name_dialog.h"
#include "pages/book/dialogs/export_book_dialog.h"
#include "pages/book/dialogs/font_manage_dialog.h"
#include "pages/book/dialogs/lock_app_dialog.h"
#include "pages/book/dialogs/move_volume_dialog.h"
#include "pages/book/dialogs/unsaved_text_dialog.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "widget/color_picker_dialog.h"
#include "widget/custom_alert_dialog.h"
#include "widget/image_free_crop_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/single_field_dialog.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QDebug>
#include <QPointer>

namespace {
// A text of at most 40 characters, asked on `host` (nothing without one).
void askShortText(OverlayHost* host, const QString& title, const QString& hint,
                  std::function<void(const QString&)> entered,
                  std::function<std::optional<QString>(const QString&)> refuse = {}) {
    // Without a host `entered` is dropped uncalled, so a caller must not depend on getting an
    // answer.
    if (!host)
        return;
    SingleFieldDialog dialog;
    dialog.title = title;
    dialog.hint = hint;
    dialog.maxLength = 40;
    dialog.callback = std::move(entered);
    // Empty unless the caller gives a rule of its own; of the two prompts below only the one for
    // phrases does.
    dialog.refuse = std::move(refuse);
    dialog.show(*host);
}
} // namespace

BookEditorDialogPresenter::BookEditorDialogPresenter(OverlayHost* host)
    : host_(host) {}

BookEditorDialogPresenter::~BookEditorDialogPresenter() = default;

OverlayHost* BookEditorDialogPresenter::host() const {
    return host_;
}

// Null while no session is set, and the dialogs are then given a null config.
EditorConfigLogic* BookEditorDialogPresenter::config() const {
    return session_ ? session_->config() : nullptr;
}

void BookEditorDialogPresenter::alert(const EditorAlert& alert) {
    if (!host_)
        return;
    // Copies the alert field by field, callbacks included, because the caller's object is only
    // borrowed for this call.
    CustomAlertDialog dialog;
    dialog.title = alert.title;
    dialog.content = alert.content;
    dialog.cancelText = alert.cancelText;
    dialog.confirmText = alert.confirmText;
    dialog.cancelCallback = alert.onCancel;
    dialog.confirmCallback = alert.onConfirm;
    dialog.hideCancel = alert.hideCancel;
    dialog.show(*host_);
}

// `host_` is passed on untested, unlike elsewhere: the caller awaits a choice, so simply returning
// is not possible here.
QCoro::Task<UnsavedChoice> BookEditorDialogPresenter::askUnsaved(UnsavedPrompt prompt) {
    return UnsavedTextDialog::ask(host_, std::move(prompt));
}

void BookEditorDialogPresenter::openQuickInputManager(const QString& bookId,
                                                      std::function<void()> onPhrasesChanged) {
    if (!host_)
        return;
    BookQuickInputDialog dialog;
    dialog.bookId = bookId;
    dialog.config = config();
    dialog.onChanged = std::move(onPhrasesChanged);
    dialog.show(*host_);
}

// Only logs a warning; no dialog opens and the caller is not told.
void BookEditorDialogPresenter::openLogin() {
    qWarning() << "the login opens only in the studio's presenter";
}

void BookEditorDialogPresenter::editBookInfo(const BookEntity& book, std::function<void()> onSaved) {
    // `onSaved` is never called here, so nothing may wait for it.
    Q_UNUSED(onSaved)
    qWarning() << "the book's form opens only in the studio's presenter; not opened for" << book.id;
}

// Takes a function that finds the active pane, not the pane itself, because the author can switch
// panes or chapters while the history is open. It is asked twice: now, for the chapter to list,
// and again when a version is restored.
void BookEditorDialogPresenter::openChapterHistory(EditorSession::ActivePane activePane) {
    // The function itself may be empty, so it is tested before the call; a pane without a chapter
    // has no history to show.
    auto* pane = activePane ? activePane() : nullptr;
    if (!host_ || !pane || !pane->chapter())
        return;
    ChapterHistoryDialog dialog;
    dialog.chapter = pane->chapter();
    // The function is moved only after its use above. The `pane` found there is deliberately not
    // captured, as it may be gone by the time of the restore.
    dialog.restoreCallback = [findPane = std::move(activePane)](const HistoryEntity& version) {
        auto* active = findPane();
        // The version is written only if its chapter is still the open one. If the history of
        // chapter A is open and the pane has moved on to B, restoring leaves B's text alone.
        if (active && active->chapter() && active->chapter()->id == version.chapterId)
            active->contentController()->setText(version.content);
    };
    dialog.show(*host_);
}

void BookEditorDialogPresenter::openSensitiveCheck(EditorBodyTabLogic* active) {
    if (!host_)
        return;
    // The pane can be closed before the check is started from the dialog; the callback then does
    // nothing. A null `active` has the same effect, though the dialog still opens.
    QPointer<EditorBodyTabLogic> pane(active);
    EditorDetectSensitiveDialog dialog;
    dialog.config = config();
    dialog.callback = [pane] {
        if (pane)
            pane->detectAllSensitive();
    };
    dialog.show(*host_);
}

void BookEditorDialogPresenter::openConflictList() {
    if (host_)
        ConflictChapterListDialog{}.show(*host_);
}

void BookEditorDialogPresenter::openExport(ExportMode mode, const BookEntity& book,
                                           const QList<ChapterPtr>& chapters) {
    if (host_)
        showExport(*host_, mode, book, chapters);
}

// Works on the host it is given and does not look at `host_`, so the caller must have one;
// `openExport` tests for it first.
void BookEditorDialogPresenter::showExport(OverlayHost& host, ExportMode mode, const BookEntity& book,
                                           const QList<ChapterPtr>& chapters) {
    ExportBookDialog dialog;
    dialog.exportMode = mode;
    dialog.exportBook = book;
    dialog.exportChapters = chapters;
    dialog.show(host);
}

void BookEditorDialogPresenter::pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                                               std::function<void()> onCreated) {
    if (!host_)
        return;
    // `chosen` takes its string by value, so the wrapper gives it a copy of its own that it may
    // move from, as the batch view does. It is called without a test and must not be empty.
    MoveVolumeDialog(
        std::move(bookId), [chosen = std::move(chosen)](const QString& id) { chosen(id); },
        std::move(onCreated))
        .show(*host_);
}

void BookEditorDialogPresenter::openRandomNames() {
    if (host_)
        EditorRandomNameDialog{}.show(*host_);
}

void BookEditorDialogPresenter::openLockApp(std::function<void(const LockAppModel&)> start) {
    if (!host_)
        return;
    LockAppDialog dialog;
    dialog.callback = std::move(start);
    dialog.show(*host_);
}

void BookEditorDialogPresenter::openFontManager(std::function<void()> onChanged) {
    if (!host_)
        return;
    FontManageDialog dialog;
    dialog.changeCallback = std::move(onChanged);
    dialog.show(*host_);
}

// `entered` receives the field's text, not a number; the unit and the range appear here only in
// the hint.
void BookEditorDialogPresenter::askFee(QString current, std::function<void(const QString&)> entered) {
    if (!host_)
        return;
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("预估稿费");
    dialog.initialText = std::move(current);
    dialog.hint = QStringLiteral("请输入预估稿费（元/千字，范围0.00~1000）");
    dialog.confirmText = QStringLiteral("确定");
    dialog.keyboardType = SingleFieldDialog::KeyboardType::decimal;
    dialog.callback = std::move(entered);
    dialog.show(*host_);
}

void BookEditorDialogPresenter::askMergedTitle(std::function<void(const QString&)> entered) {
    askShortText(host_, QStringLiteral("合并章节"), QStringLiteral("请输入合并后的章节名"),
                 std::move(entered));
}

void BookEditorDialogPresenter::askQuickInputPhrase(std::function<void(const QString&)> entered) {
    // The same rule as the phrase manager's: the stored list is joined with ";".
    askShortText(host_, QStringLiteral("添加快捷输入"), QStringLiteral("请输入快捷短语内容"),
                 std::move(entered), [](const QString& text) { return BookQuickInputDialog::refusal(text); });
}

void BookEditorDialogPresenter::pickFontColor(EditorConfigLogic* config, QColor initial,
                                              std::function<void(QColor)> done) {
    if (!host_)
        return;
    // The settings object may go away while the picker is open, and the background is made on
    // demand, so it is reached through a guarded pointer.
    QPointer<EditorConfigLogic> cfg(config);
    ColorPickerDialog dialog;
    // Each call makes a new widget; once the config is gone it gives null, and the picker has to
    // do without a background.
    dialog.background = [cfg]() -> QWidget* { return cfg ? new EditorBackgroundWidget(cfg) : nullptr; };
    dialog.initialColor = initial;
    dialog.onResult = std::move(done);
    dialog.show(*host_);
}

// Both arguments are moved into the dialog; without a host the picture is dropped and `done` is
// not called.
void BookEditorDialogPresenter::cropBackground(QByteArray jpeg, std::function<void(QByteArray)> done) {
    if (host_)
        ImageFreeCropDialog{std::move(jpeg), std::move(done)}.show(*host_);
}
