#pragma once

#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_bottom_bar_widget.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/right_sidebar_widget.h"

class EditorSession;

// What each view of the editor page is handed of the page's session: the page composes its views
// with these, and so do the tests that build one view on its own.
namespace EditorPageParts {
EditorTopBarWidget::Controllers topBar(const EditorSession& session);
EditorBottomBarWidget::Controllers bottomBar(const EditorSession& session);
EditorBodyWidget::Controllers pane(const EditorSession& session, const QString& tag);
BookMenuWidget::Controllers catalogue(const EditorSession& session);
RightSidebarWidget::Controllers sidebar(const EditorSession& session);
} // namespace EditorPageParts
