/*
 * Brings up the book editor page over a stored book in a real, active window, and takes it down
 * again. The book is stored first and opened afterwards; opening reads it back, registers a new
 * configuration, puts the page on the overlay host and waits for the left pane's chapter. The
 * page's logics are looked up in the shared ControllerRegistry at each call, not kept here.
 */
#include "support/editor_page_fixture.h"
#include "app/studio_presenters.h"

#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"
#include "support/await_task.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QTest>

namespace quill_test {

EditorPageFixture::EditorPageFixture() {
    OverlaySettings::init();
    OverlaySettings::current().animationMs = 0;
}

EditorPageFixture::~EditorPageFixture() {
    // The page goes before the host it was given a pointer to; as a deleted child it leaves its
    // parent, so the host does not delete it again.
    delete page_;
    QtWindowPort::setWindow(nullptr);
    host_.reset();
    ControllerRegistry::instance().reset();
    HotKeyUtil::instance().unregisterAll();
    // Objects handed to deleteLater() are destroyed now instead of during the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void EditorPageFixture::storeBook(int chapterCount, const QString& recentChapterId) {
    BookEntity book;
    book.id = QStringLiteral("b1");
    book.name = QStringLiteral("书");
    awaitTask(TBBook().createBook(book));
    for (int i = 1; i <= chapterCount; ++i) {
        ChapterEntity c;
        c.id = QStringLiteral("c%1").arg(i);
        c.bookId = book.id;
        c.title = QStringLiteral("第%1章").arg(i);
        c.content = QStringLiteral("　　正文");
        c.sort = i;
        awaitTask(TBChapter().createChapter(c));
    }
    // The id is not checked here: "c3" needs a chapterCount of at least 3.
    awaitTask(TBBook().updateBookRecentChapterId(book.id, recentChapterId));
}

BookEditorLogic* EditorPageFixture::editor() const {
    return ControllerRegistry::instance().find<BookEditorLogic>();
}

EditorBodyTabLogic* EditorPageFixture::leftPane() const {
    return ControllerRegistry::instance().find<EditorBodyTabLogic>(QStringLiteral("1"));
}

bool EditorPageFixture::open() {
    BookFindOptions options;
    options.isDeleted = false;
    const BookPtr book = awaitTask(TBBook().findBook(QStringLiteral("b1"), true, options));
    if (!book)
        return false;
    // Read now, as start-up reads it: the test may have changed the stored settings.
    ControllerRegistry::instance().put(new EditorConfigLogic, {}, true);
    host_ = std::make_unique<OverlayHost>();
    page_ = new BookEditorPage(std::any(*book), std::make_shared<StudioEditorPresenter>(host_.get()));
    host_->setContent(page_);
    host_->resize(1200, 600);
    host_->show();
    // windowHandle() is null until the native window exists, hence after show().
    QtWindowPort::setWindow(host_->windowHandle());
    host_->activateWindow();
    if (!QTest::qWaitForWindowActive(host_.get()))
        return false;
    return QTest::qWaitFor(
        [this] { return editor() && editor()->isReady() && leftPane() && leftPane()->chapter(); });
}

} // namespace quill_test
