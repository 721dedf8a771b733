#pragma once

#include "pages/book/widgets/book_editor_dialog_presenter.h"
#include "pages/book/widgets/settings/editor_setting_asks.h"

// The editor page's presenter: its dialogs, and the working views it builds with the controllers
// of the page's session (see setSession). Whoever composes the window hands one to the page, which hands it
// to the widgets that open dialogs or ask for views; it outlives those widgets and the page's session.
// It answers the setting panels' asks too.
class BookEditorPresenter : public BookEditorDialogPresenter, public EditorSettingAsks {
public:
    using BookEditorDialogPresenter::BookEditorDialogPresenter;

    void openFontManager(std::function<void()> onChanged) override {
        BookEditorDialogPresenter::openFontManager(std::move(onChanged));
    }
    void askFee(QString current, std::function<void(const QString&)> entered) override {
        BookEditorDialogPresenter::askFee(std::move(current), std::move(entered));
    }

    // The view of a right-sidebar panel, built with the session's controllers; null for a type
    // without one.
    virtual QWidget* createSidebarPanel(FeaturePanelType type);
    // The catalogue's batch-edit view of the book; `onClose` leaves it.
    virtual QWidget* createBatchEditView(QString bookId, std::function<void()> onClose, QWidget* parent);
    // The rows of the "主题" settings panel, asking the author through this presenter.
    QWidget* createThemeList(EditorConfigLogic* config, QWidget* parent) override;
};
