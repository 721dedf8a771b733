#include "pages/book/widgets/book_editor_page.h"

#include "logic/controller_registry.h"
#include "pages/book/dialogs/book_quick_input_dialog.h"
#include "pages/book/dialogs/chapter_history_dialog.h"
#include "pages/book/dialogs/editor_detect_sensitive_dialog.h"
#include "pages/book/dialogs/move_volume_dialog.h"
#include "pages/book/dialogs/unsaved_text_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_prompts.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_bottom_bar_widget.h"
#include "pages/book/widgets/editor_search_box_widget.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/right_sidebar_widget.h"
#include "pages/book/widgets/settings/editor_setting_widget.h"
#include "pages/book/widgets/settings/editor_theme_setting_list.h"
#include "pages/book/widgets/text_smart_correction_widget.h"
#include "pages/main/dialogs/login_dialog.h"
#include "services/hotkeys/hot_key_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
BookEntity routeBook(const std::any& argument) {
    if (const auto* book = std::any_cast<BookEntity>(&argument))
        return *book;
    return {};
}
} // namespace

BookEditorPage::BookEditorPage(const std::any& book, QWidget* parent)
    : QWidget(parent) {
    // Alerts of the editor's controllers go onto the window as confirmation dialogs.
    EditorPrompts::setPresenter([](const EditorAlert& alert) {
        CustomAlertDialog dialog;
        dialog.title = alert.title;
        dialog.content = alert.content;
        dialog.cancelText = alert.cancelText;
        dialog.confirmText = alert.confirmText;
        dialog.cancelCallback = alert.onCancel;
        dialog.confirmCallback = alert.onConfirm;
        dialog.show();
    });
    EditorPrompts::setUnsavedAsker(&UnsavedTextDialog::ask);
    // The history of the active pane's chapter. The restore goes into the pane that is active
    // then, and only while it still shows that chapter.
    EditorTopBarWidget::openChapterHistory = [] {
        auto* pane = EditorBars::activePane();
        if (!pane || !pane->chapter())
            return;
        ChapterHistoryDialog dialog;
        dialog.chapter = pane->chapter();
        dialog.restoreCallback = [](const HistoryEntity& version) {
            auto* active = EditorBars::activePane();
            if (active && active->chapter() && active->chapter()->id == version.chapterId)
                active->contentController()->setText(version.content);
        };
        dialog.show();
    };
    EditorBottomBarLogic::setQuickInputManagerOpener(
        [](const QString& bookId, std::function<void()> onPhrasesChanged) {
            BookQuickInputDialog dialog;
            dialog.bookId = bookId;
            dialog.onChanged = std::move(onPhrasesChanged);
            dialog.show();
        });
    session_ = std::make_unique<EditorSession>(routeBook(book));
    BookMenuWidget::batchEditViewFactory = [](QString bookId, std::function<void()> onClose,
                                              QWidget* parent) -> QWidget* {
        return new BookBatchEditWidget(std::move(bookId), std::move(onClose), parent);
    };
    BookBatchEditWidget::moveTargetPicker = [](QString bookId, std::function<void(QString volumeId)> chosen) {
        MoveVolumeDialog(std::move(bookId), [chosen = std::move(chosen)](const QString& id) {
            chosen(id);
        }).show();
    };
    // The sensitive-word settings re-detect the pane that was active when they opened.
    EditorTopBarWidget::openSensitiveCheck = [] {
        QPointer<EditorBodyTabLogic> pane(EditorBars::activePane());
        EditorDetectSensitiveDialog dialog;
        dialog.callback = [pane] {
            if (pane)
                pane->detectAllSensitive();
        };
        dialog.show();
    };
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    // The panels of the right sidebar, built with the controllers of the moment.
    RightSidebarWidget::panelFactory = [](FeaturePanelType type) -> QWidget* {
        auto& registry = ControllerRegistry::instance();
        switch (type) {
        case FeaturePanelType::fullSearch:
            return new BookFullSearchWidget(registry.find<BookFullSearchLogic>());
        case FeaturePanelType::smartCorrection:
            return new TextSmartCorrectionWidget(registry.find<TextSmartCorrectionLogic>(),
                                                 registry.find<EditorConfigLogic>());
        default:
            return EditorSettingWidget::createPanel(type);
        }
    };
    TextSmartCorrectionLogic::setLoginOpener([] { LoginDialog().show(); });
    if (auto* menu = session_->bookMenu())
        menu->setCorrectionPanelProbe([] {
            auto* side = ControllerRegistry::instance().find<RightSidebarLogic>();
            return side && side->currentPanelType() == FeaturePanelType::smartCorrection;
        });
    background_ = new EditorBackgroundWidget(config, this);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EditorTopBarWidget);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Born inside the page: these show or hide themselves while they are built, and a widget
    // without a parent that shows itself is a window of its own.
    row->addWidget(new BookMenuWidget(session_->bookMenu(), config, content_));
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    panesRow_ = new QHBoxLayout;
    panesRow_->setContentsMargins(0, 0, 0, 0);
    panesRow_->setSpacing(0);
    panesRow_->addWidget(new EditorBodyWidget(EditorBodyTabManagerLogic::leftTag), 1);
    middle->addLayout(panesRow_, 1);
    middle->addWidget(new EditorBottomBarWidget(content_));
    row->addLayout(middle, 1);
    EditorSettingWidget::themeListFactory = [](EditorConfigLogic* config, QWidget* parent) -> QWidget* {
        return new EditorThemeSettingList(config, parent);
    };
    row->addWidget(new RightSidebarWidget);
    column->addLayout(row, 1);
    // The find box floats over the whole page.
    new EditorSearchBoxWidget(session_->searchBox(), this);

    // The editor keys live while the page has the focus; the controller says when.
    if (auto* editor = session_->bookEditor()) {
        QPointer<BookEditorLogic> logic(editor);
        connect(editor, &BookEditorLogic::editorHotKeysChanged, this, [logic](int phraseKeyCount) {
            if (phraseKeyCount < 0) {
                HotKeyUtil::instance().unregisterEditor();
                return;
            }
            HotKeyUtil::instance().registerEditorHotKey(
                phraseKeyCount, [logic](const EditorHotKeyCall& call) {
                    if (logic)
                        logic->onEditorHotKey(call.hotKeyType, call.quickInputIndex);
                });
        });
    }
    if (auto* manager = session_->tabManager())
        connect(manager, &BaseLogic::changed, this, &BookEditorPage::rebuildPanes);
    rebuildPanes();
}

BookEditorPage::~BookEditorPage() {
    // The views go first: they hold connections into the controllers the session removes.
    delete content_;
    content_ = nullptr;
    session_.reset();
}

QString BookEditorPage::bookName() const {
    auto* editor = session_ ? session_->bookEditor() : nullptr;
    return editor ? QString(editor->book().name) : QString();
}

void BookEditorPage::rebuildPanes() {
    auto* manager = session_->tabManager();
    const bool split = manager && manager->isDoubleTab();
    // The right pane exists only while split screen is on; the left one is never rebuilt.
    if (split && !rightPane_) {
        rightPane_ = new EditorBodyWidget(EditorBodyTabManagerLogic::rightTag);
        panesRow_->addWidget(rightPane_, 1);
    } else if (!split && rightPane_) {
        delete rightPane_;
        rightPane_ = nullptr;
    }
}

void BookEditorPage::resizeEvent(QResizeEvent*) {
    background_->setGeometry(rect());
    content_->setGeometry(rect());
}
