/*
 * Keeps which editor pane is active, by tag, and moves the page between one pane and two. The
 * panes are looked up in the controller registry on each call, so callers check the result for
 * null. Every change sets the mode and the tag first and emits changed last, so a listener reads
 * the finished state. Closing the split lets the right pane store unsaved text before it is
 * emptied.
 */
#include "pages/book/logics/editor_body_tab_manager_logic.h"

#include "base/async.h"
#include "base/log_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"

#include <QPointer>

namespace {
void markActiveChapter(const EditorBodyTabLogic* pane) {
    if (!pane || !pane->chapter())
        return;
    if (auto* menu = ControllerRegistry::instance().find<BookMenuLogic>())
        menu->updateActiveChapter(pane->chapter()->id);
}
} // namespace

EditorBodyTabLogic* EditorBodyTabManagerLogic::getActiveTabLogic() const {
    return ControllerRegistry::instance().find<EditorBodyTabLogic>(activeTag_);
}

EditorBodyTabLogic* EditorBodyTabManagerLogic::getLeftTabLogic() const {
    return ControllerRegistry::instance().find<EditorBodyTabLogic>(leftTag);
}

EditorBodyTabLogic* EditorBodyTabManagerLogic::getRightTabLogic() const {
    return ControllerRegistry::instance().find<EditorBodyTabLogic>(rightTag);
}

void EditorBodyTabManagerLogic::switchTab(const QString& tag) {
    LogUtil::d(QStringLiteral("切换tab: ") + tag);
    // Single mode keeps the left pane active whatever a caller asks.
    activeTag_ = isDoubleTab_ ? tag : leftTag;
    // activeTag_ is already set, so code that asks for the active pane from here on gets the new
    // one.
    if (auto* search = ControllerRegistry::instance().find<EditorSearchBoxLogic>())
        search->detectSearchAnnotations(true);
    markActiveChapter(getActiveTabLogic());
    Q_EMIT changed({});
}

void EditorBodyTabManagerLogic::openDoubleTab() {
    isDoubleTab_ = true;
    activeTag_ = rightTag;
    Q_EMIT changed({});
}

void EditorBodyTabManagerLogic::closeDoubleTab() {
    if (auto* right = getRightTabLogic(); right && right->hasUnsavedText()) {
        fireAndForget(closeDoubleTabAfterStoring(), QStringLiteral("close right pane"));
        return;
    }
    finishCloseDoubleTab();
}

QCoro::Task<> EditorBodyTabManagerLogic::closeDoubleTabAfterStoring() {
    // The manager can be destroyed while the store is awaited; self is then null and no member may
    // be touched.
    QPointer<EditorBodyTabManagerLogic> self(this);
    QPointer<EditorBodyTabLogic> right(getRightTabLogic());
    if (right) {
        auto store = right->storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!stored)
            co_return;
    }
    // Another close may have finished during the wait; isDoubleTab_ is then false and the right
    // pane is not emptied twice.
    if (self && isDoubleTab_)
        finishCloseDoubleTab();
}

void EditorBodyTabManagerLogic::finishCloseDoubleTab() {
    isDoubleTab_ = false;
    activeTag_ = leftTag;
    if (auto* right = getRightTabLogic())
        fireAndForget(right->updateEditChapterInfo(std::nullopt), QStringLiteral("empty right pane"));
    markActiveChapter(getLeftTabLogic());
    Q_EMIT changed({});
}
