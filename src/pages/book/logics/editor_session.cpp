/*
 * Creates the editor page's controllers, hands them to the shared registry and takes them out
 * again when the session is destroyed. The session stores no pointers to them: the accessors look
 * them up by type, and by tag for the classes that exist once per pane, so put, find and remove
 * must agree on both. Apart from that registry reference there is no state here. The active-pane
 * function is the exception to the lookups, as it carries guarded pointers of its own.
 */
#include "pages/book/logics/editor_session.h"

#include "logic/controller_registry.h"
#include "logic/counted_edit_relay.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"

#include <QPointer>

namespace {
// These serve both as registry keys and as the tag given to the pane controllers, so an entry is
// found under the tag it carries itself.
const QString kLeft = EditorBodyTabManagerLogic::leftTag;
const QString kRight = EditorBodyTabManagerLogic::rightTag;
constexpr bool kKept = true; // never dropped by the registry on its own
} // namespace

// A controller added here also needs a line in the destructor. Being put as kept, it would
// otherwise stay registered after the session has ended.
EditorSession::EditorSession(const BookEntity& book, EditorPresenter* presenter)
    : registry_(ControllerRegistry::instance()) {
    registry_.put(new BookEditorLogic(book, presenter), {}, kKept);
    registry_.put(new BookMenuLogic, {}, kKept);
    registry_.put(new EditorBodyTabManagerLogic, {}, kKept);
    // The two panes share one class, so the tag is what keeps their registry entries apart; the
    // sensitive-word controllers below work the same way.
    registry_.put(new EditorBodyTabLogic(kLeft, presenter), kLeft, kKept);
    registry_.put(new EditorBodyTabLogic(kRight, presenter), kRight, kKept);
    registry_.put(new EditorSensitiveLogic(kLeft), kLeft, kKept);
    registry_.put(new EditorSensitiveLogic(kRight), kRight, kKept);
    registry_.put(new EditorTopBarLogic, {}, kKept);
    auto* bottomBar = registry_.put(new EditorBottomBarLogic(presenter), {}, kKept);
    // Every counted edit also feeds the writing room's contest, when one runs.
    QObject::connect(bottomBar, &EditorBottomBarLogic::counted, &CountedEditRelay::instance(),
                     &CountedEditRelay::counted);
    registry_.put(new EditorSearchBoxLogic, {}, kKept);
    registry_.put(new RightSidebarLogic, {}, kKept);
    registry_.put(new BookFullSearchLogic, {}, kKept);
    registry_.put(new TextSmartCorrectionLogic(presenter), {}, kKept);
}

// Type and tag repeat those of the constructor. The book editor, the menu and the pane manager are
// already out of the registry when the panes are removed, so code that runs during the later
// removals can't count on finding them.
EditorSession::~EditorSession() {
    constexpr bool force = true;
    registry_.remove<BookEditorLogic>({}, force);
    registry_.remove<BookMenuLogic>({}, force);
    registry_.remove<EditorBodyTabManagerLogic>({}, force);
    registry_.remove<EditorBodyTabLogic>(kLeft, force);
    registry_.remove<EditorBodyTabLogic>(kRight, force);
    registry_.remove<EditorSensitiveLogic>(kLeft, force);
    registry_.remove<EditorSensitiveLogic>(kRight, force);
    registry_.remove<EditorTopBarLogic>({}, force);
    registry_.remove<EditorBottomBarLogic>({}, force);
    registry_.remove<EditorSearchBoxLogic>({}, force);
    registry_.remove<RightSidebarLogic>({}, force);
    registry_.remove<BookFullSearchLogic>({}, force);
    registry_.remove<TextSmartCorrectionLogic>({}, force);
}

BookEditorLogic* EditorSession::bookEditor() const {
    return registry_.find<BookEditorLogic>();
}
BookMenuLogic* EditorSession::bookMenu() const {
    return registry_.find<BookMenuLogic>();
}
EditorBodyTabManagerLogic* EditorSession::tabManager() const {
    return registry_.find<EditorBodyTabManagerLogic>();
}
// Expects the pane manager's left or right tag, the two keys the constructor uses.
EditorBodyTabLogic* EditorSession::pane(const QString& tag) const {
    return registry_.find<EditorBodyTabLogic>(tag);
}
EditorSensitiveLogic* EditorSession::sensitive(const QString& tag) const {
    return registry_.find<EditorSensitiveLogic>(tag);
}
EditorTopBarLogic* EditorSession::topBar() const {
    return registry_.find<EditorTopBarLogic>();
}
EditorBottomBarLogic* EditorSession::bottomBar() const {
    return registry_.find<EditorBottomBarLogic>();
}
EditorSearchBoxLogic* EditorSession::searchBox() const {
    return registry_.find<EditorSearchBoxLogic>();
}
RightSidebarLogic* EditorSession::rightSidebar() const {
    return registry_.find<RightSidebarLogic>();
}
BookFullSearchLogic* EditorSession::fullSearch() const {
    return registry_.find<BookFullSearchLogic>();
}
TextSmartCorrectionLogic* EditorSession::smartCorrection() const {
    return registry_.find<TextSmartCorrectionLogic>();
}
// The pointers are looked up once, when the function is made, so call this while the controllers
// are registered. The lambda captures neither the session nor the registry, and the QPointers turn
// null when their controllers are destroyed, which is what lets a copy be called later.
EditorSession::ActivePane EditorSession::activePane() const {
    return [manager = QPointer<EditorBodyTabManagerLogic>(tabManager()),
            left = QPointer<EditorBodyTabLogic>(pane(kLeft)),
            right = QPointer<EditorBodyTabLogic>(pane(kRight))]() -> EditorBodyTabLogic* {
        // The comparison and the && bind tighter than ?:, so a vanished manager selects the left
        // pane, itself null once destroyed.
        return manager && manager->activeTag() == kRight ? right.data() : left.data();
    };
}
EditorConfigLogic* EditorSession::config() const {
    return registry_.find<EditorConfigLogic>();
}
