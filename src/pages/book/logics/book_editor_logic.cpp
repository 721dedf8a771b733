/*
 * Keeps the book tree behind the editor page and passes hot keys, focus changes and close requests
 * on to the controllers concerned. getBook() puts a numbered tree in place and emits changed for
 * the views. Coroutines that touch the controller after a wait first recheck a QPointer, since it
 * may be gone by then. Closing and leaving both need storePanes() to succeed; closing then saves
 * statistics, may sync and destroys the window. Window actions go through one static
 * EditorWindowPort.
 */
#include "pages/book/logics/book_editor_logic.h"

#include "base/async.h"
#include "base/log_util.h"
#include "data/local/tb_book.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_search_box_logic.h"

#include <QHash>
#include <QPointer>

namespace {
const QString kEditorRoute = QStringLiteral("/bookEditor");
} // namespace

BookEditorLogic::BookEditorLogic(BookEntity routeBook, EditorPresenter* presenter, QObject* parent)
    : BaseLogic(parent)
    , routeBook_(std::move(routeBook))
    , presenter_(presenter) {}

// Repeats the removal done in onClose(), so that no listener pointer outlives the object even if
// onClose() did not run.
BookEditorLogic::~BookEditorLogic() {
    WindowPort::removeListener(this);
}

// One port for the whole process, created empty on first use, so callers test a function before
// calling it.
EditorWindowPort& BookEditorLogic::windowPort() {
    static EditorWindowPort port;
    return port;
}

void BookEditorLogic::setWindowPort(EditorWindowPort port) {
    windowPort() = std::move(port);
}

// Must come before onReady(), whose loads take the book's id from book_.
void BookEditorLogic::onInit() {
    book_ = routeBook_;
}

void BookEditorLogic::onReady() {
    fireAndForget(getBook(true), QStringLiteral("open book"));
    fireAndForget(getQuickInputList(), QStringLiteral("quick input"));
    WindowPort::addListener(this);
}

void BookEditorLogic::onClose() {
    WindowPort::removeListener(this);
    unregisterEditorHotKey();
}

QCoro::Task<> BookEditorLogic::getBook(bool isInit) {
    QPointer<BookEditorLogic> self(this);
    const QString bookId = book_.id;
    BookPtr loaded;
    if (isInit) {
        // Works on the book already in memory: this path neither reads the database nor waits, and
        // `loaded` cannot be null.
        loaded = std::make_shared<BookEntity>(book_);
    } else {
        BookFindOptions options;
        options.isDeleted = false;
        auto read = TBBook().findBook(bookId, true, options);
        loaded = co_await std::move(read);
        if (!self)
            co_return;
    }
    if (!loaded) {
        EditorAlert alert;
        alert.content = QStringLiteral("书籍不存在，或被其他设备删除 id=") + bookId;
        EditorPrompts::alert(presenter_, alert);
        if (windowPort().back)
            windowPort().back();
        co_return;
    }

    // The counter only grows, so a reload gives its entries new keys. The order is loose chapters,
    // then each volume followed by its chapters: one loose chapter and a volume of two get 1, then
    // 2, 3 and 4.
    for (const auto& chapter : loaded->chapterList)
        chapter->key = nextKey_++;
    for (const auto& volume : loaded->volumeList) {
        volume->key = nextKey_++;
        for (const auto& chapter : volume->chapterList)
            chapter->key = nextKey_++;
    }

    if (isInit) {
        const QString recent = loaded->recentChapterId;
        // Expands the volume that holds the recent chapter; a recent chapter outside the volumes
        // expands nothing.
        for (const auto& volume : loaded->volumeList) {
            for (const auto& chapter : volume->chapterList) {
                if (!recent.isEmpty() && chapter->id == recent)
                    volume->isExpanded = true;
            }
        }
        auto* menu = findController<BookMenuLogic>();
        auto* config = findController<EditorConfigLogic>();
        // Scrolling needs both controllers, the setting and a recent id; an id that is no longer
        // in the tree is passed over by the inner check.
        if (menu && config && config->isJumpToRecentChapter() && !recent.isEmpty()) {
            if (ChapterPtr chapter = loaded->getChapterEntity(recent))
                menu->autoScrollToChapter(chapter);
        }
        if (menu)
            menu->updateActiveChapter(recent.isEmpty() ? std::nullopt : std::optional<QString>(recent));
        if (auto* manager = findController<EditorBodyTabManagerLogic>()) {
            // Started without waiting, so the tree below is put in place without depending on the
            // pane's load. An empty recent id is passed on as well.
            if (auto* pane = manager->getActiveTabLogic())
                fireAndForget(pane->updateEditChapterInfo(recent, true),
                              QStringLiteral("open recent chapter"));
        }
    } else {
        // Expansion is carried over by volume id, since the reloaded volumes are other objects
        // with other keys. A volume that was not in the previous tree starts collapsed.
        QHash<QString, bool> expanded;
        for (const auto& volume : book_.volumeList)
            expanded.insert(volume->id, volume->isExpanded);
        for (const auto& volume : loaded->volumeList)
            volume->isExpanded = expanded.value(volume->id, false);
    }
    book_ = *loaded;
    Q_EMIT changed({});
}

void BookEditorLogic::updateExistsChapter(const ChapterEntity& saved) {
    // Written through the shared pointer into the entry in the tree. A chapter that is not in the
    // tree is skipped, yet the signal below is still sent.
    if (ChapterPtr chapter = book_.getChapterEntity(saved.id)) {
        chapter->title = saved.title;
        chapter->content = saved.content;
        chapter->wordCount = saved.wordCount;
        chapter->dirty = saved.dirty;
        chapter->updatedAt = saved.updatedAt;
    }
    Q_EMIT chapterSaved(saved.id);
}

QCoro::Task<> BookEditorLogic::getQuickInputList() {
    QPointer<BookEditorLogic> self(this);
    auto read = TBBook().findBookQuickInputList(book_.id);
    QStringList phrases = co_await std::move(read);
    if (!self)
        co_return;
    quickInputList_ = phrases;
    // The phrases "a" and "b" are kept on the book as "a;b".
    book_.quickInput = phrases.join(QLatin1Char(';'));
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->refresh();
    // In the background the keys wait for the next focus: they would be taken from the program
    // the user is in.
    if (WindowPort::hasWindowFocus())
        registerEditorHotKey();
    Q_EMIT changed({});
}

QCoro::Task<> BookEditorLogic::addQuickInputText(QString text) {
    QPointer<BookEditorLogic> self(this);
    QStringList phrases = quickInputList_;
    phrases << text;
    // quickInputList_ is not changed here: the longer list is stored first and then read back,
    // which also refreshes the bottom bar and the key count.
    auto write = TBBook().updateBookQuickInputList(book_.id, phrases);
    co_await std::move(write);
    if (!self)
        co_return;
    auto reread = getQuickInputList();
    co_await std::move(reread);
}

// Emits even when the keys are already registered, so that a new phrase count reaches the
// listener. Twelve phrases give 10, and none give 0, which differs from the -1 that drops the
// keys.
void BookEditorLogic::registerEditorHotKey() {
    hotKeysRegistered_ = true;
    Q_EMIT editorHotKeysChanged(phraseKeyCount());
}

void BookEditorLogic::unregisterEditorHotKey() {
    hotKeysRegistered_ = false;
    Q_EMIT editorHotKeysChanged(-1);
}

void BookEditorLogic::onEditorHotKey(std::optional<HotKeyType> hotKeyType,
                                     std::optional<int> quickInputIndex) {
    auto* manager = findController<EditorBodyTabManagerLogic>();
    EditorBodyTabLogic* pane = manager ? manager->getActiveTabLogic() : nullptr;
    const bool contentFocus = pane && pane->hasContentFocus();
    // A phrase index takes precedence over a key type and ends the call even when nothing is
    // inserted.
    if (quickInputIndex) {
        const int i = *quickInputIndex;
        // Checked against the current list, because a key registered for a longer list could still
        // arrive. contentFocus also guarantees that `pane` is not null.
        if (contentFocus && i >= 0 && i < phraseKeyCount())
            pane->insertTextAtCurrentCursor(quickInputList_[i]);
        return;
    }
    if (!hotKeyType)
        return;
    switch (*hotKeyType) {
    case HotKeyType::undo:
        if (contentFocus)
            pane->undo();
        break;
    case HotKeyType::redo:
        if (contentFocus)
            pane->redo();
        break;
    case HotKeyType::intent:
        if (contentFocus)
            pane->insertTextAtCurrentCursor(QStringLiteral("　　"));
        break;
    // Formatting needs only an active pane, not the focus in its text, unlike undo, redo and the
    // indent.
    case HotKeyType::format:
        if (pane)
            pane->formatChapter();
        if (windowPort().toast)
            windowPort().toast(QStringLiteral("排版完成"));
        break;
    case HotKeyType::currentChapterFindReplace:
        if (auto* search = findController<EditorSearchBoxLogic>())
            search->switchSearchBarDisplay();
        break;
    case HotKeyType::fullBookFindReplace:
        if (auto* full = findController<BookFullSearchLogic>())
            full->switchFullSearchPanel();
        break;
    case HotKeyType::immersiveMode:
        isImmersiveMode_ = !isImmersiveMode_;
        Q_EMIT changed({});
        break;
    // Both values are accepted without any action here.
    case HotKeyType::boos:
    case HotKeyType::sync:
        break;
    }
}

void BookEditorLogic::onWindowFocus() {
    LogUtil::d(QStringLiteral("editor.onWindowFocus"));
    registerEditorHotKey();
}

void BookEditorLogic::onWindowBlur() {
    LogUtil::d(QStringLiteral("editor.onWindowBlur"));
    unregisterEditorHotKey();
}

QCoro::Task<> BookEditorLogic::saveStatistic() {
    if (auto* bottom = findController<EditorBottomBarLogic>()) {
        auto save = bottom->saveStatistic();
        co_await std::move(save);
    }
}

// Does nothing unless the port reports that closing is intercepted and the editor route is on top;
// an unset isPreventClose or currentRoute counts as a no.
QCoro::Task<> BookEditorLogic::onWindowClose() {
    EditorWindowPort& port = windowPort();
    if (!port.isPreventClose || !port.isPreventClose() || !port.currentRoute ||
        port.currentRoute() != kEditorRoute)
        co_return;
    QPointer<BookEditorLogic> self(this);
    // Typing still in a pane must be on disk before anything asks what is unsynced.
    auto store = storePanes();
    const bool stored = co_await std::move(store);
    if (!self || !stored)
        co_return;
    // With unsynced data the coroutine ends once the alert is up, and what follows depends on the
    // button pressed.
    if (port.isExistsDirty && port.isExistsDirty()) {
        EditorAlert alert;
        alert.content = QStringLiteral(
            "写作时，已实时在本地保存您所输入的全部内容数据。\n\n"
            "但如需实现同一个账号下多端（电脑、手机、平板）同步协作的功能，"
            "还需将此设备的本地数据上传同步到云端，以便于您的其他设备从云端下载接收相关数据。");
        alert.cancelText = QStringLiteral("直接关闭");
        alert.confirmText = QStringLiteral("同步云端");
        // The alert may outlive this controller, so the pointer is checked again. Closing this way
        // skips the sync; the confirm handler below starts a sync and does not itself close the
        // window.
        alert.onCancel = [self] {
            if (self)
                fireAndForget(self->closeAfterStatistics(false), QStringLiteral("close editor window"));
        };
        alert.onConfirm = [] {
            if (windowPort().doSync)
                fireAndForget(windowPort().doSync(), QStringLiteral("sync before close"));
        };
        EditorPrompts::alert(presenter_, alert);
        co_return;
    }
    auto close = closeAfterStatistics(true);
    co_await std::move(close);
}

// Asks the left pane, then the right, one at a time. The first refusal ends it, so the right pane
// is not asked after the left one declined; a pane that does not exist is skipped.
QCoro::Task<bool> BookEditorLogic::storePanes() {
    QPointer<BookEditorLogic> self(this);
    for (const QString& tag : {EditorBodyTabManagerLogic::leftTag, EditorBodyTabManagerLogic::rightTag}) {
        QPointer<EditorBodyTabLogic> pane(findController<EditorBodyTabLogic>(tag));
        if (!pane)
            continue;
        auto store = pane->storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!self || !stored)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> BookEditorLogic::leaveEditor() {
    QPointer<BookEditorLogic> self(this);
    auto store = storePanes();
    const bool stored = co_await std::move(store);
    if (self && stored && windowPort().back)
        windowPort().back();
}

// The steps run in sequence: statistics, then the sync, then the window, which goes last so that
// the sync can finish first.
QCoro::Task<> BookEditorLogic::closeAfterStatistics(bool withSync) {
    try {
        auto save = saveStatistic();
        co_await std::move(save);
    } catch (const std::exception& e) {
        // A statistic that cannot be stored never keeps the window open.
        LogUtil::e(QStringLiteral("保存写作统计失败: ") + QString::fromUtf8(e.what()));
    }
    EditorWindowPort& port = windowPort();
    // Logged out there is nothing to sync; a run would only flash the login prompt.
    if (withSync && port.doSync && (!port.isLoggedIn || port.isLoggedIn())) {
        auto sync = port.doSync();
        co_await std::move(sync);
    }
    if (port.destroyWindow)
        port.destroyWindow();
}
