/*
 * Hands each view of the editor page the controllers it works on, picked from one EditorSession
 * and returned in that view's own Controllers struct. The functions only call accessors of the
 * const session and keep nothing themselves.
 */
#include "pages/book/widgets/editor_page_parts.h"

#include "pages/book/logics/editor_session.h"

namespace EditorPageParts {
EditorTopBarWidget::Controllers topBar(const EditorSession& session) {
    // Designated initializers must follow the order in which the fields are declared in
    // Controllers; swapping two of them does not compile.
    return {.config = session.config(),
            .editor = session.bookEditor(),
            .menu = session.bookMenu(),
            .panes = session.tabManager(),
            .sidebar = session.rightSidebar(),
            .topBar = session.topBar(),
            .searchBox = session.searchBox(),
            .fullSearch = session.fullSearch(),
            .smartCorrection = session.smartCorrection(),
            .activePane = session.activePane()};
}

EditorBottomBarWidget::Controllers bottomBar(const EditorSession& session) {
    return {.config = session.config(),
            .editor = session.bookEditor(),
            .statusBar = session.bottomBar(),
            .panes = session.tabManager(),
            .activePane = session.activePane()};
}

// The one view that needs a tag: the same tag goes to pane() and sensitive(), so both controllers
// belong to one tab.
EditorBodyWidget::Controllers pane(const EditorSession& session, const QString& tag) {
    return {.pane = session.pane(tag),
            .sensitive = session.sensitive(tag),
            .panes = session.tabManager(),
            .config = session.config()};
}

BookMenuWidget::Controllers catalogue(const EditorSession& session) {
    return {.editor = session.bookEditor(), .statusBar = session.bottomBar(), .config = session.config()};
}

RightSidebarWidget::Controllers sidebar(const EditorSession& session) {
    return {.sidebar = session.rightSidebar(), .editor = session.bookEditor(), .config = session.config()};
}
} // namespace EditorPageParts
