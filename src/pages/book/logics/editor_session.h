#pragma once

#include "entity/book_entity.h"

#include <QString>

#include <functional>

class BookEditorLogic;
class BookFullSearchLogic;
class BookMenuLogic;
class ControllerRegistry;
class EditorBodyTabLogic;
class EditorBodyTabManagerLogic;
class EditorBottomBarLogic;
class EditorConfigLogic;
class EditorPresenter;
class EditorSearchBoxLogic;
class EditorSensitiveLogic;
class EditorTopBarLogic;
class RightSidebarLogic;
class TextSmartCorrectionLogic;

// One editing session of one book: the thirteen controllers of the editor page, put into the
// registry in a fixed order when the page opens and removed in the same order when it closes.
// They are registered so that the registry never drops them on its own (route changes); the
// session's end is the only way out. The editor configuration is not the session's. The
// controllers that show alerts or open dialogs get `presenter`, which must outlive the session;
// without one they show nothing.
class EditorSession {
public:
    // The pane the bars and the editor's dialogs act on: the pane manager's active one, asked at
    // each call, so it follows split screen. A copy may outlive the session: it then finds none.
    using ActivePane = std::function<EditorBodyTabLogic*()>;

    explicit EditorSession(const BookEntity& book, EditorPresenter* presenter = nullptr);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    BookEditorLogic* bookEditor() const;
    BookMenuLogic* bookMenu() const;
    EditorBodyTabManagerLogic* tabManager() const;
    EditorBodyTabLogic* pane(const QString& tag) const;
    EditorSensitiveLogic* sensitive(const QString& tag) const;
    EditorTopBarLogic* topBar() const;
    EditorBottomBarLogic* bottomBar() const;
    EditorSearchBoxLogic* searchBox() const;
    RightSidebarLogic* rightSidebar() const;
    BookFullSearchLogic* fullSearch() const;
    TextSmartCorrectionLogic* smartCorrection() const;
    ActivePane activePane() const;
    // The application's editor configuration, which the views of the session read.
    EditorConfigLogic* config() const;

private:
    ControllerRegistry& registry_;
};
