#include "pages/book/widgets/book_editor_presenter.h"

#include "logic/controller_registry.h"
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
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/settings/editor_setting_widget.h"
#include "pages/book/widgets/settings/editor_theme_setting_list.h"
#include "pages/book/widgets/text_smart_correction_widget.h"
#include "widget/color_picker_dialog.h"
#include "widget/custom_alert_dialog.h"
#include "widget/image_free_crop_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/single_field_dialog.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QPointer>

namespace {
// A text of at most 40 characters, asked on `host` (nothing without one).
void askShortText(OverlayHost* host, const QString& title, const QString& hint,
                  std::function<void(const QString&)> entered,
                  std::function<std::optional<QString>(const QString&)> refuse = {}) {
    if (!host)
        return;
    SingleFieldDialog dialog;
    dialog.title = title;
    dialog.hint = hint;
    dialog.maxLength = 40;
    dialog.callback = std::move(entered);
    dialog.refuse = std::move(refuse);
    dialog.show(*host);
}
} // namespace

BookEditorPresenter::BookEditorPresenter(OverlayHost* host)
    : host_(host) {}

BookEditorPresenter::~BookEditorPresenter() = default;

OverlayHost* BookEditorPresenter::host() const {
    return host_;
}

void BookEditorPresenter::alert(const EditorAlert& alert) {
    CustomAlertDialog dialog;
    dialog.title = alert.title;
    dialog.content = alert.content;
    dialog.cancelText = alert.cancelText;
    dialog.confirmText = alert.confirmText;
    dialog.cancelCallback = alert.onCancel;
    dialog.confirmCallback = alert.onConfirm;
    dialog.hideCancel = alert.hideCancel;
    if (host_)
        dialog.show(*host_);
}

QCoro::Task<UnsavedChoice> BookEditorPresenter::askUnsaved(UnsavedPrompt prompt) {
    return UnsavedTextDialog::ask(host_, std::move(prompt));
}

void BookEditorPresenter::openQuickInputManager(const QString& bookId,
                                                std::function<void()> onPhrasesChanged) {
    BookQuickInputDialog dialog;
    dialog.bookId = bookId;
    dialog.onChanged = std::move(onPhrasesChanged);
    if (host_)
        dialog.show(*host_);
}

void BookEditorPresenter::editBookInfo(const BookEntity& book, std::function<void()> onSaved) {
    Q_UNUSED(book)
    Q_UNUSED(onSaved)
}

void BookEditorPresenter::openChapterHistory() {
    auto* pane = EditorBars::activePane();
    if (!host_ || !pane || !pane->chapter())
        return;
    ChapterHistoryDialog dialog;
    dialog.chapter = pane->chapter();
    dialog.restoreCallback = [](const HistoryEntity& version) {
        auto* active = EditorBars::activePane();
        if (active && active->chapter() && active->chapter()->id == version.chapterId)
            active->contentController()->setText(version.content);
    };
    dialog.show(*host_);
}

void BookEditorPresenter::openSensitiveCheck() {
    if (!host_)
        return;
    QPointer<EditorBodyTabLogic> pane(EditorBars::activePane());
    EditorDetectSensitiveDialog dialog;
    dialog.callback = [pane] {
        if (pane)
            pane->detectAllSensitive();
    };
    dialog.show(*host_);
}

void BookEditorPresenter::openConflictList() {
    if (host_)
        ConflictChapterListDialog{}.show(*host_);
}

void BookEditorPresenter::openExport(ExportMode mode, const BookEntity& book,
                                     const QList<ChapterPtr>& chapters) {
    if (host_)
        showExport(*host_, mode, book, chapters);
}

void BookEditorPresenter::showExport(OverlayHost& host, ExportMode mode, const BookEntity& book,
                                     const QList<ChapterPtr>& chapters) {
    ExportBookDialog dialog;
    dialog.exportMode = mode;
    dialog.exportBook = book;
    dialog.exportChapters = chapters;
    dialog.show(host);
}

void BookEditorPresenter::pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                                         std::function<void()> onCreated) {
    if (!host_)
        return;
    MoveVolumeDialog(
        std::move(bookId), [chosen = std::move(chosen)](const QString& id) { chosen(id); },
        std::move(onCreated))
        .show(*host_);
}

void BookEditorPresenter::openRandomNames() {
    if (host_)
        EditorRandomNameDialog{}.show(*host_);
}

void BookEditorPresenter::openLockApp(std::function<void(const LockAppModel&)> start) {
    LockAppDialog dialog;
    dialog.callback = std::move(start);
    if (host_)
        dialog.show(*host_);
}

void BookEditorPresenter::openFontManager(std::function<void()> onChanged) {
    FontManageDialog dialog;
    dialog.changeCallback = std::move(onChanged);
    if (host_)
        dialog.show(*host_);
}

void BookEditorPresenter::askFee(QString current, std::function<void(const QString&)> entered) {
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("预估稿费");
    dialog.initialText = std::move(current);
    dialog.hint = QStringLiteral("请输入预估稿费（元/千字，范围0.00~1000）");
    dialog.confirmText = QStringLiteral("确定");
    dialog.keyboardType = SingleFieldDialog::KeyboardType::decimal;
    dialog.callback = std::move(entered);
    if (host_)
        dialog.show(*host_);
}

void BookEditorPresenter::askMergedTitle(std::function<void(const QString&)> entered) {
    askShortText(host_, QStringLiteral("合并章节"), QStringLiteral("请输入合并后的章节名"),
                 std::move(entered));
}

void BookEditorPresenter::askQuickInputPhrase(std::function<void(const QString&)> entered) {
    // The same rule as the phrase manager's: the stored list is joined with ";".
    askShortText(host_, QStringLiteral("添加快捷输入"), QStringLiteral("请输入快捷短语内容"),
                 std::move(entered), [](const QString& text) { return BookQuickInputDialog::refusal(text); });
}

void BookEditorPresenter::pickFontColor(EditorConfigLogic* config, QColor initial,
                                        std::function<void(QColor)> done) {
    if (!host_)
        return;
    QPointer<EditorConfigLogic> cfg(config);
    ColorPickerDialog dialog;
    dialog.background = [cfg]() -> QWidget* { return cfg ? new EditorBackgroundWidget(cfg) : nullptr; };
    dialog.initialColor = initial;
    dialog.onResult = std::move(done);
    dialog.show(*host_);
}

void BookEditorPresenter::cropBackground(QByteArray jpeg, std::function<void(QByteArray)> done) {
    if (host_)
        ImageFreeCropDialog{std::move(jpeg), std::move(done)}.show(*host_);
}

QWidget* BookEditorPresenter::createSidebarPanel(FeaturePanelType type) {
    auto& registry = ControllerRegistry::instance();
    switch (type) {
    case FeaturePanelType::fullSearch:
        return new BookFullSearchWidget(registry.find<BookFullSearchLogic>());
    case FeaturePanelType::smartCorrection:
        return new TextSmartCorrectionWidget(registry.find<TextSmartCorrectionLogic>(),
                                             registry.find<EditorConfigLogic>());
    default:
        return EditorSettingWidget::createPanel(type, this);
    }
}

QWidget* BookEditorPresenter::createBatchEditView(QString bookId, std::function<void()> onClose,
                                                  QWidget* parent) {
    // The view lives inside the page, which outlives it together with this presenter.
    return new BookBatchEditWidget(std::move(bookId), std::move(onClose), this, parent);
}

QWidget* BookEditorPresenter::createThemeList(EditorConfigLogic* config, QWidget* parent) {
    // The list lives inside the page, which outlives it together with this presenter; so does the
    // configuration a picker is asked for.
    EditorThemeSettingList::Pickers pickers;
    pickers.color = [this, cfg = QPointer<EditorConfigLogic>(config)](QColor initial,
                                                                      std::function<void(QColor)> done) {
        if (cfg)
            pickFontColor(cfg, initial, std::move(done));
    };
    pickers.crop = [this](QByteArray jpeg, std::function<void(QByteArray)> done) {
        cropBackground(std::move(jpeg), std::move(done));
    };
    return new EditorThemeSettingList(config, parent, std::move(pickers));
}
