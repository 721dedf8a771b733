/*
 * Builds the working views of the editor page and passes each the controllers it works with. The
 * session and configuration are looked up at the moment a view is asked for, so the page has to
 * call setSession() first; before that the views get null controllers. Views that need to ask the
 * author something are given this presenter itself, or callbacks into it, and so end up in the
 * dialogs of the base class.
 */
#include "pages/book/widgets/book_editor_presenter.h"

#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/settings/editor_setting_widget.h"
#include "pages/book/widgets/settings/editor_theme_setting_list.h"
#include "pages/book/widgets/text_smart_correction_widget.h"

#include <QPointer>

QWidget* BookEditorPresenter::createSidebarPanel(FeaturePanelType type) {
    // Read once per call: a panel keeps the controllers of the session that was set when it was
    // built.
    const EditorSession* session = this->session();
    auto* config = this->config();
    auto* sidebar = session ? session->rightSidebar() : nullptr;
    switch (type) {
    case FeaturePanelType::fullSearch:
        return new BookFullSearchWidget(session ? session->fullSearch() : nullptr, sidebar, config);
    case FeaturePanelType::smartCorrection:
        return new TextSmartCorrectionWidget(session ? session->smartCorrection() : nullptr, config,
                                             session ? session->pane(EditorBodyTabManagerLogic::leftTag)
                                                     : nullptr,
                                             session ? session->tabManager() : nullptr);
    default:
        // Every type without a case above goes to the settings factory, which also gets this
        // presenter for the panels' asks.
        return EditorSettingWidget::createPanel(type, config, sidebar, this);
    }
}

QWidget* BookEditorPresenter::createBatchEditView(QString bookId, std::function<void()> onClose,
                                                  QWidget* parent) {
    // The view lives inside the page, which outlives it together with this presenter.
    return new BookBatchEditWidget(std::move(bookId), std::move(onClose), config(), this, parent);
}

QWidget* BookEditorPresenter::createThemeList(EditorConfigLogic* config, QWidget* parent) {
    // The list lives inside the page, which outlives it together with this presenter; so does the
    // configuration a picker is asked for.
    EditorThemeSettingList::Pickers pickers;
    // The configuration is watched through a QPointer because the picker is invoked later, on a
    // click; if it is gone by then nothing opens and `done` is dropped.
    pickers.color = [this, cfg = QPointer<EditorConfigLogic>(config)](QColor initial,
                                                                      std::function<void(QColor)> done) {
        if (cfg)
            pickFontColor(cfg, initial, std::move(done));
    };
    // Cropping needs no configuration, so this one forwards without a check.
    pickers.crop = [this](QByteArray jpeg, std::function<void(QByteArray)> done) {
        cropBackground(std::move(jpeg), std::move(done));
    };
    return new EditorThemeSettingList(config, parent, std::move(pickers));
}
