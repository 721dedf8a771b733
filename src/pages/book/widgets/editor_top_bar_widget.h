#pragma once

#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/editor_bars_common.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class BookEditorLogic;
class BookEditorPresenter;
class BookFullSearchLogic;
class BookMenuLogic;
class EditorBarButton;
class EditorBodyTabManagerLogic;
class EditorSearchBoxLogic;
class EditorTopBarLogic;
class RightSidebarLogic;
class TextSmartCorrectionLogic;
class SyncHandleWidget;
class WindowTitleBar;
class ThemedLabel;

// The band across the top of the editor: the book's name (with the window caption unless locked)
// and the toolbar. The buttons act on the active pane at click time; their looks follow the
// controllers.
class EditorTopBarWidget : public QWidget {
    Q_OBJECT
public:
    // Toolbar slots that are buttons.
    enum Slot {
        back = 1,
        catalogue = 2,
        undo = 5,
        redo = 6,
        format = 7,
        findReplace = 8,
        fullSearch = 9,
        history = 10,
        smartCorrection = 11,
        sensitive = 13,
        randomName = 14,
        lock = 15,
        font = 17,
        formatSet = 18,
        theme = 19,
        more = 20,
    };
    static inline const QString lockAlert = QStringLiteral("禁止越狱！完成您设定的目标后自动出狱。");

    // What the bar shows and its buttons act on. The page's session owns them and outlives the bar.
    struct Controllers {
        EditorConfigLogic* config = nullptr;
        BookEditorLogic* editor = nullptr;
        BookMenuLogic* menu = nullptr;
        EditorBodyTabManagerLogic* panes = nullptr;
        RightSidebarLogic* sidebar = nullptr;
        EditorTopBarLogic* topBar = nullptr;
        EditorSearchBoxLogic* searchBox = nullptr;
        BookFullSearchLogic* fullSearch = nullptr;
        TextSmartCorrectionLogic* smartCorrection = nullptr;
        // The pane undo, redo, the layout and the chapter history act on, found at click time.
        EditorSession::ActivePane activePane;
    };

    // `presenter` opens the chapter history, the sensitive-word check, the conflict list, the
    // random names, lock mode's target and the alert of a locked back button; without one those
    // buttons do nothing.
    explicit EditorTopBarWidget(Controllers controllers, BookEditorPresenter* presenter = nullptr,
                                QWidget* parent = nullptr);

    EditorBarButton* button(Slot slot) const { return buttons_.value(slot); }
    SyncHandleWidget* syncButton() const { return sync_; }
    QWidget* toolbar() const { return toolbar_; }
    // The window caption (absent where the system draws the frame) and the name shown while locked.
    WindowTitleBar* caption() const { return caption_; }
    ThemedLabel* lockedTitle() const { return title_; }
    // Re-reads the controllers.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void exitEditor();
    void showLockAppDialog();

    EditorBodyTabLogic* activePane() const;

    Controllers c_;
    BookEditorPresenter* presenter_;
    QWidget* titleStrip_;
    ThemedLabel* title_;
    WindowTitleBar* caption_;
    QWidget* toolbar_;
    SyncHandleWidget* sync_;
    QHash<int, EditorBarButton*> buttons_;
    EditorBars::BandLook band_;
};
