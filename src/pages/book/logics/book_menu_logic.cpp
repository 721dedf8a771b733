/*
 * Runs the catalogue of the editor page: it holds the view state, such as order, filter and
 * sidebar width, and turns clicks and menu actions into pane changes and database writes. The book
 * tree belongs to the open-book controller and is fetched through book() when needed. After an
 * entry is created or changed, updateBookInfo has that controller load the tree again, while a
 * deleted chapter is taken out of its tree directly. Chapters open through showInPane or
 * rightTabOpenChapter, which first look at what the panes already show. Other controllers are
 * looked up in the registry at the time of use, with a default or an early return where one is
 * absent.
 */
#include "pages/book/logics/book_menu_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/id_util.h"
#include "base/log_util.h"
#include "base/string_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/catalogue_store.h"
#include "pages/book/logics/chinese_number.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"
#include "services/trash/trash_util.h"
#include "settings/hive_util.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <limits>

namespace {
ControllerRegistry& registry() {
    return ControllerRegistry::instance();
}

// False for a null pane and for a pane without a chapter, so callers can pass what the tab manager
// gives them unchecked.
bool paneShows(const EditorBodyTabLogic* pane, const QString& chapterId) {
    return pane && pane->chapter() && pane->chapter()->id == chapterId;
}
} // namespace

// The position in this list is the tab index: autoScrollToChapter uses 1 for the outline tab, and
// setTabIndex allows 0 and 1.
const QStringList& BookMenuLogic::tabTitles() {
    static const QStringList titles{QStringLiteral("章节目录"), QStringLiteral("大纲")};
    return titles;
}

// The position in this list is the type number stored on an outline entry, 1 to 6, with 0 for the
// filter that shows all. Moving a title would change what stored entries are filtered under.
const QStringList& BookMenuLogic::outlineTypeList() {
    static const QStringList types{QStringLiteral("全部"),     QStringLiteral("作品大纲"),
                                   QStringLiteral("分卷大纲"), QStringLiteral("章节大纲"),
                                   QStringLiteral("灵感记录"), QStringLiteral("角色设定"),
                                   QStringLiteral("其他大纲")};
    return types;
}

void BookMenuLogic::onInit() {
    isDescOrder_ = HiveUtil::getBool(descOrderKey);
}

const BookEntity& BookMenuLogic::book() const {
    // Gives the returned reference something lasting to refer to when no editor controller is
    // registered.
    static const BookEntity empty;
    auto* editor = registry().find<BookEditorLogic>();
    return editor ? editor->book() : empty;
}

// Filter index 0 lets every entry through; another index keeps the entries whose type equals it,
// so index 3 shows type 3, "章节大纲".
QList<ChapterPtr> BookMenuLogic::showOutlineList() const {
    QList<ChapterPtr> out;
    for (const auto& entry : book().outlineList)
        if (outlineSelectedIndex_ == 0 || entry->type == outlineSelectedIndex_)
            out << entry;
    return out;
}

void BookMenuLogic::toast(const QString& text) const {
    if (BookEditorLogic::windowPort().toast)
        BookEditorLogic::windowPort().toast(text);
}

// Starts the reload and does not wait for it, so book() may still give the old tree right after
// this call.
void BookMenuLogic::updateBookInfo() {
    if (auto* editor = registry().find<BookEditorLogic>())
        fireAndForget(editor->getBook(), QStringLiteral("catalogue reload"));
}

void BookMenuLogic::updateActiveChapter(const std::optional<QString>& chapterId) {
    activeChapterId_ = chapterId;
    Q_EMIT changed({});
}

// The left pane is asked first, and the panes are compared only in split screen; with a single
// pane the chapter is read again even if it is already shown. The result is also empty when the
// tab manager or the left pane is absent.
std::optional<QCoro::Task<>> BookMenuLogic::showInPane(const QString& chapterId) {
    auto* manager = registry().find<EditorBodyTabManagerLogic>();
    if (!manager)
        return std::nullopt;
    if (manager->isDoubleTab()) {
        if (paneShows(manager->getLeftTabLogic(), chapterId)) {
            manager->switchTab(EditorBodyTabManagerLogic::leftTag);
            return std::nullopt;
        }
        if (paneShows(manager->getRightTabLogic(), chapterId)) {
            manager->switchTab(EditorBodyTabManagerLogic::rightTag);
            return std::nullopt;
        }
    }
    manager->switchTab(EditorBodyTabManagerLogic::leftTag);
    auto* left = manager->getLeftTabLogic();
    if (!left)
        return std::nullopt;
    // The task goes to the caller, who decides whether to wait: onLeftClickChapter lets it run on
    // its own, while the full-book search awaits it before it uses the find box.
    return left->updateEditChapterInfo(chapterId, true);
}

QCoro::Task<> BookMenuLogic::onLeftClickChapter(ChapterPtr chapter) {
    if (!chapter)
        co_return;
    auto open = showInPane(chapter->id);
    // Either a pane already shows the chapter or there is no pane to open it in; the active
    // chapter is not set here in that case.
    if (!open)
        co_return;
    // The read runs on by itself, so the chapter is marked as active before its text has arrived.
    fireAndForget(std::move(*open), QStringLiteral("open chapter"));
    updateActiveChapter(chapter->id);
}

QCoro::Task<> BookMenuLogic::rightTabOpenChapter(ChapterPtr chapter) {
    auto* manager = registry().find<EditorBodyTabManagerLogic>();
    if (!chapter || !manager)
        co_return;
    // A chapter open on the left is refused, so this action does not put the same chapter in both
    // panes.
    if (paneShows(manager->getLeftTabLogic(), chapter->id)) {
        toast(QStringLiteral("您已经在左编辑器打开该章节"));
        co_return;
    }
    // The probe is installed by the page and may be missing. The correction panel is closed before
    // split screen opens, and the chapter is still opened afterwards.
    if (correctionPanelShown_ && correctionPanelShown_()) {
        toast(QStringLiteral("双屏编辑不能使用智能纠错"));
        if (auto* correction = registry().find<TextSmartCorrectionLogic>())
            correction->closeCorrectionPanel();
    }
    // The right pane counts as showing the chapter only while split screen is on. Otherwise the
    // chapter is loaded into it below and split screen is opened.
    if (manager->isDoubleTab() && paneShows(manager->getRightTabLogic(), chapter->id)) {
        manager->switchTab(EditorBodyTabManagerLogic::rightTag);
        co_return;
    }
    if (auto* right = manager->getRightTabLogic())
        fireAndForget(right->updateEditChapterInfo(chapter->id, true), QStringLiteral("open chapter right"));
    manager->openDoubleTab();
    updateActiveChapter(chapter->id);
}

void BookMenuLogic::onLeftClickVolume(const VolumePtr& volume) {
    if (!volume)
        return;
    // The flag changes on the entry that was passed in; nothing is written to the database here.
    volume->isExpanded = !volume->isExpanded;
    Q_EMIT changed({});
}

void BookMenuLogic::autoScrollToChapter(const ChapterPtr& chapter) {
    if (!chapter)
        return;
    // Outline entries are not looked up among the chapter rows: for them the outline tab is
    // brought up and no scrolling follows.
    if (chapter->type != ChapterEntity::chapterType) {
        setTabIndex(1);
        if (scrollPort_.showOutlineTab)
            scrollPort_.showOutlineTab();
        return;
    }
    // After the next frame, when the rows of a fresh load are laid out.
    QTimer::singleShot(0, this, [this, id = QString(chapter->id)] { scrollToChapter(id, false); });
}

void BookMenuLogic::scrollToChapter(const QString& id, bool animated) {
    // The view may not be laid out yet. These three functions are required, while a missing
    // maxExtent counts as 0.
    if (!scrollPort_.scrollTo || !scrollPort_.position || !scrollPort_.viewportHeight)
        return;
    // The offset is worked out from rows built at this moment, so it follows the current order and
    // tree. An id without a row causes no scroll.
    const auto offset = catalogueRowOffset(rows(), id);
    if (!offset)
        return;
    const double extent = scrollPort_.maxExtent ? scrollPort_.maxExtent() : 0;
    // An empty target leaves the view where it is.
    if (auto target =
            catalogueScrollTarget(*offset, scrollPort_.position(), scrollPort_.viewportHeight(), extent))
        scrollPort_.scrollTo(*target, animated);
}

void BookMenuLogic::setOutlineSelectedIndex(int index) {
    // With seven titles the index ends up between 0 and 6, so it stays a valid position in
    // outlineTypeList.
    outlineSelectedIndex_ = std::clamp(index, 0, int(outlineTypeList().size()) - 1);
    Q_EMIT changed({});
}

void BookMenuLogic::setTabIndex(int index) {
    tabIndex_ = std::clamp(index, 0, 1);
    Q_EMIT changed({});
}

void BookMenuLogic::setSidebarWidth(double width) {
    // Keeps the width from 250 to 400: a drag to 500 gives 400, one to 100 gives 250.
    sidebarWidth_ = std::clamp(width, minSidebarWidth, maxSidebarWidth);
    Q_EMIT changed({});
}

void BookMenuLogic::updateCollapseStatus() {
    // Width 0 lies outside the range of setSidebarWidth, so the field is set directly. The old
    // width is kept for the way back: 300 becomes 0 on collapsing and 300 again on expanding.
    isCollapsed_ = !isCollapsed_;
    if (isCollapsed_) {
        lastSidebarWidth_ = sidebarWidth_;
        sidebarWidth_ = 0;
    } else {
        sidebarWidth_ = lastSidebarWidth_;
    }
    Q_EMIT changed({});
}

// Reversing the order moves the rows, so the active chapter is scrolled back into view, this time
// with animation. The flag is set first because scrollToChapter builds its rows from it.
void BookMenuLogic::switchOrder() {
    isDescOrder_ = !isDescOrder_;
    HiveUtil::setBool(descOrderKey, isDescOrder_);
    Q_EMIT changed({});
    if (activeChapterId_ && !activeChapterId_->isEmpty())
        scrollToChapter(*activeChapterId_, true);
}

void BookMenuLogic::setMenuMode(int mode) {
    // The bounds are the first and last values of MenuMode, 0 and 4; a mode added after trash
    // needs a new upper bound here.
    menuMode_ = std::clamp(mode, int(tabs), int(trash));
    Q_EMIT changed({});
}

// The tree is loaded again so that the tabs show the rows as they are stored now.
void BookMenuLogic::closeModeView() {
    setMenuMode(tabs);
    updateBookInfo();
}

// Book id, volume id and title are all worked out before the first suspension, so they come from
// the same state of the tree. A null volume gives an empty volume id, which places the chapter
// outside the volumes.
QCoro::Task<> BookMenuLogic::createChapter(VolumePtr volume, std::optional<QString> title) {
    const QString bookId = this->bookId();
    const QString volumeId = volume ? QString(volume->id) : QString();
    const QString chapterTitle =
        title ? *title : nextChapterTitle(volume ? volume->chapterList : book().chapterList);
    auto* config = registry().find<EditorConfigLogic>();
    // Without an editor configuration new chapters are indented.
    const bool indent = config ? config->isFormatIntent() : true;

    auto maxTask = TBChapter().getChapterMaxSort(bookId, volumeId, false);
    const qint64 maxSort = co_await std::move(maxTask);
    ChapterEntity record;
    record.id = IDUtil::getId();
    record.bookId = bookId;
    record.volumeId = volumeId;
    record.title = chapterTitle;
    // The indent is two ideographic spaces, so an indented new chapter does not start with empty
    // content.
    record.content = indent ? QStringLiteral("\u3000\u3000") : QString();
    record.type = ChapterEntity::chapterType;
    // One above the largest stored sort: a maximum of 7 gives the new chapter 8.
    record.sort = maxSort + 1;
    auto createTask = TBChapter().createChapter(record);
    co_await std::move(createTask);
    updateBookInfo();
}

QCoro::Task<> BookMenuLogic::createVolume(QString name) {
    auto task = CatalogueStore::createVolume(bookId(), name);
    if (co_await std::move(task))
        updateBookInfo();
}

QCoro::Task<ChapterPtr> BookMenuLogic::createOutline(QString title, int type) {
    auto* config = registry().find<EditorConfigLogic>();
    const bool indent = config ? config->isFormatIntent() : true;
    auto task = CatalogueStore::createOutline(bookId(), title, type, indent);
    ChapterPtr record = co_await std::move(task);
    // A null record means that nothing was stored; the caller gets it as it is and the tree is not
    // loaded again.
    if (record)
        updateBookInfo();
    co_return record;
}

QCoro::Task<bool> BookMenuLogic::deleteChapter(ChapterPtr chapter) {
    auto* editor = registry().find<BookEditorLogic>();
    if (!chapter || !editor)
        co_return false;
    const QString bookId = this->bookId();
    const QString id = chapter->id;
    // Noted before the transaction, because both the stored mark and the editor's copy of it
    // depend on the answer.
    const bool wasRecent = book().recentChapterId == id;
    auto task = TBBase::runTransaction([bookId, id, wasRecent](SqlExecutor& ex) {
        TBChapter().softDeleteChapter(ex, id);
        if (wasRecent)
            TBBook().updateBookRecentChapterId(ex, bookId, QString());
    });
    // Stops before any event or change in memory, so the panes and the tree still match the
    // database when the transaction fails.
    if (!co_await std::move(task))
        co_return false;
    // Brings the editor's copy in line with the mark that the transaction has just cleared.
    if (wasRecent)
        editor->setRecentChapterId(QString());
    EventBus::instance().fire(EditorDeleteChapterEvent{id});
    editor->removeChapter(id);
    co_return true;
}

QCoro::Task<bool> BookMenuLogic::deleteVolume(VolumePtr volume) {
    if (!volume)
        co_return false;
    // The controller may go away while the volume is being trashed. The volume pointer is the
    // coroutine's own, so its chapter list can still be used afterwards.
    QPointer<BookMenuLogic> self(this);
    const QString bookId = this->bookId();
    auto task = TrashUtil::instance().deleteVolume(*volume);
    if (!co_await std::move(task))
        co_return false;
    // The recent chapter can be read only through this object, so the flag stays false once it is
    // gone.
    bool heldRecent = false;
    if (self)
        for (const auto& c : volume->chapterList)
            heldRecent = heldRecent || c->id == book().recentChapterId;
    // Unlike in deleteChapter, the stored mark is cleared by a separate write after the trashing
    // has succeeded.
    if (heldRecent) {
        if (auto* editor = registry().find<BookEditorLogic>())
            editor->setRecentChapterId(QString());
        auto clear = TBBook().updateBookRecentChapterId(bookId, QString());
        co_await std::move(clear);
    }
    // Sent even when this controller is gone, since listeners on the event bus may still hold
    // these chapters.
    for (const auto& c : volume->chapterList)
        EventBus::instance().fire(EditorDeleteChapterEvent{c->id});
    if (self)
        updateBookInfo();
    co_return true;
}

QCoro::Task<> BookMenuLogic::renameVolume(VolumePtr volume, QString name) {
    if (!volume || name.trimmed().isEmpty())
        co_return;
    // The menu's copy is as old as the catalogue it came from, and a sync pull may have stored a
    // newer row since: only the title is set, on the row as it stands.
    auto action = [id = QString(volume->id), name](SqlExecutor& ex) {
        // A row that is no longer found is left alone; the rename does not create it again.
        if (VolumePtr stored = TBVolume().findVolume(ex, id)) {
            stored->title = name;
            TBVolume().updateVolume(ex, *stored);
        }
    };
    auto task = TBBase::runTransaction(action);
    co_await std::move(task);
    updateBookInfo();
}

QCoro::Task<> BookMenuLogic::changeOutlineType(ChapterPtr entry, int type) {
    if (!entry)
        co_return;
    QPointer<BookMenuLogic> self(this);
    // Read and written in one transaction, so a sync pull cannot land between the two.
    const int retyped = std::clamp(type, 1, 6);
    // A transaction that finds no row still commits, so success alone does not show that the type
    // was stored. The shared flag carries that answer out of the action.
    auto found = std::make_shared<bool>(false);
    auto action = [id = QString(entry->id), retyped, found](SqlExecutor& ex) {
        if (ChapterPtr stored = TBChapter().findChapter(ex, id, false)) {
            stored->type = retyped;
            TBChapter().updateChapter(ex, *stored);
            *found = true;
        }
    };
    auto task = TBBase::runTransaction(action);
    const bool committed = co_await std::move(task);
    if (!committed || !*found || !self)
        co_return;
    // The caller's entry changes only after the commit, so a failed write leaves it with its old
    // type.
    entry->type = retyped;
    if (auto* manager = registry().find<EditorBodyTabManagerLogic>())
        for (auto* pane : {manager->getLeftTabLogic(), manager->getRightTabLogic()})
            if (paneShows(pane, entry->id))
                fireAndForget(pane->reloadChapter(), QStringLiteral("reload retyped entry"));
    updateBookInfo();
}

QCoro::Task<bool> BookMenuLogic::deleteBook() {
    const QString id = bookId();
    // An empty id means that no book is open, so there is nothing to trash.
    if (id.isEmpty())
        co_return false;
    // An exception from the store is logged and turned into false, and the editor page stays open.
    try {
        auto task = TBBook().softDeleteBook(id);
        co_await std::move(task);
    } catch (const std::exception& e) {
        LogUtil::e(QStringLiteral("删除书籍失败: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // The page is left only after the book has been trashed; the window port may have no back
    // action installed.
    if (BookEditorLogic::windowPort().back)
        BookEditorLogic::windowPort().back();
    co_return true;
}

QCoro::Task<std::optional<CatalogueStore::ImportedChapter>> BookMenuLogic::pickImportChapter() {
    QStringList extensions;
    extensions << QStringLiteral("txt");
    auto pick = FilePicker::openFile(QStringLiteral("txt"), extensions);
    const std::optional<QString> path = co_await std::move(pick);
    if (!path)
        co_return std::nullopt;
    // QtConcurrent::run keeps its own copy of the path, so the worker does not depend on this
    // coroutine's variables.
    QFuture<std::optional<CatalogueStore::ImportedChapter>> reading =
        QtConcurrent::run(&CatalogueStore::readImportChapter, *path);
    std::optional<CatalogueStore::ImportedChapter> imported = co_await reading;
    co_return imported;
}

QCoro::Task<bool> BookMenuLogic::createImportChapter(QString content, QString title, QString volumeId) {
    QPointer<BookMenuLogic> self(this);
    auto task = CatalogueStore::createChapter(bookId(), volumeId, title, content);
    ChapterPtr stored = co_await std::move(task);
    if (!stored)
        co_return false;
    // Only the reload needs this object. The chapter is stored by now, so the result is true
    // either way.
    if (self)
        updateBookInfo();
    co_return true;
}

QCoro::Task<bool> BookMenuLogic::formatAllChapter() {
    QPointer<BookMenuLogic> self(this);
    HUDUtil::showLoading(QStringLiteral("正在排版"));
    // Typing still in a pane's throttle is written first, so the formatting sees it and no later
    // save of the old text undoes the formatting.
    QList<QPointer<EditorBodyTabLogic>> panes;
    // Weak pointers, because a pane may be closed while another one's save is awaited. The same
    // list serves for the reload at the end.
    if (auto* manager = registry().find<EditorBodyTabManagerLogic>())
        for (auto* pane : {manager->getLeftTabLogic(), manager->getRightTabLogic()})
            if (pane)
                panes << QPointer<EditorBodyTabLogic>(pane);
    for (const auto& pane : panes) {
        if (!pane)
            continue;
        auto save = pane->savePending();
        co_await std::move(save);
    }
    // The tree is reached through this object, so without it the work ends here. The loading layer
    // has to be taken down on this way out as well.
    if (!self) {
        HUDUtil::dismiss();
        co_return false;
    }

    // Volumes in order with their chapters, then the chapters outside volumes, then the outlines.
    QStringList ids;
    // Only the ids are taken from the tree. The transaction reads each text from the database,
    // which includes the typing saved just above.
    const BookEntity& tree = book();
    for (const auto& v : tree.volumeList)
        for (const auto& c : v->chapterList)
            ids << c->id;
    for (const auto& c : tree.chapterList)
        ids << c->id;
    for (const auto& c : tree.outlineList)
        ids << c->id;
    // Without a configuration the formatting uses one empty row, indents paragraphs and leaves
    // spaces in place.
    auto* config = registry().find<EditorConfigLogic>();
    const int emptyRows = config ? config->emptyRowCount() : 1;
    const bool indent = config ? config->isFormatIntent() : true;
    const bool removeSpace = config ? config->isFormatRemoveSpace() : false;
    auto task = TBBase::runTransaction([ids, emptyRows, indent, removeSpace](SqlExecutor& ex) {
        TBChapter chapters;
        for (const auto& id : ids) {
            // An entry that has left the database since the tree was loaded is skipped, and the
            // others are still formatted.
            ChapterPtr stored = chapters.findChapter(ex, id);
            if (!stored)
                continue;
            stored->content =
                BookIEUtil::formatChapterContent(stored->content, emptyRows, indent, removeSpace);
            // Counted from the formatted text, so that the stored count and content agree.
            stored->wordCount = StringUtil::getTextContentCount(stored->content);
            ChapterUpdateOptions options;
            options.containsContent = true;
            chapters.updateChapter(ex, *stored, options);
        }
    });
    // Stays false when the wait throws, so an exception and a failed transaction end in the same
    // toast.
    bool ok = false;
    try {
        ok = co_await std::move(task);
    } catch (const std::exception& e) {
        // The database could not be opened: nothing was written.
        LogUtil::e(QStringLiteral("全书排版失败: ") + QString::fromUtf8(e.what()));
    }
    HUDUtil::dismiss();
    if (!ok) {
        HUDUtil::showToast(QStringLiteral("排版失败"));
        co_return false;
    }
    // The panes still hold the text from before the formatting; reading the rows again keeps a
    // later save from writing it back.
    for (const auto& pane : panes)
        if (pane)
            fireAndForget(pane->reloadChapter(), QStringLiteral("reload after formatting"));
    if (self)
        updateBookInfo();
    HUDUtil::showToast(QStringLiteral("排版完成"));
    co_return true;
}

// Derives a title by adding one to the number in a reference title. A number between "第" and "章"
// is tried first, as digits and then as a Chinese numeral; digits at the start of the title count
// only when that form is absent.
QString BookMenuLogic::nextChapterTitle(const QList<ChapterPtr>& chapters) {
    // A number with no successor in 64 bits counts as no number at all.
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    if (chapters.isEmpty())
        return QStringLiteral("第1章");
    // The last entry in list order with a positive sort wins, not the one with the largest sort.
    // If there is none, the reference stays empty and the result is "未命名章节".
    QString reference;
    for (const auto& c : chapters)
        if (c->sort > 0)
            reference = c->title;
    static const QRegularExpression numbered(QStringLiteral("第.{1,10}章"));
    // The pattern only tells that the form occurs; the number is then cut out between the first
    // "第" and the first "章". For "章节第3章" the first "章" stands at 0, before "第" at 2, so the title
    // counts as unnumbered.
    if (numbered.match(reference).hasMatch()) {
        const qsizetype first = reference.indexOf(QChar(u'第'));
        const qsizetype last = reference.indexOf(QChar(u'章'));
        if (first >= 0 && last > first + 1) {
            const QString inner = reference.mid(first + 1, last - first - 1);
            bool ok = false;
            // "第12章 雨夜" gives the inner text "12" and the result "第13章"; the words after the
            // number are not carried over.
            const qint64 n = inner.toLongLong(&ok);
            if (ok && n < kLargest)
                return QStringLiteral("第%1章").arg(n + 1);
            if (ok)
                return QStringLiteral("未命名章节");
            // The parser yields either a whole number or a double. Both go up by one and are
            // written back as Chinese numerals, so the new title keeps the style of the old one.
            if (auto parsed = ChineseNumber::tryParse(inner)) {
                if (const auto* whole = std::get_if<qint64>(&*parsed)) {
                    if (*whole >= kLargest)
                        return QStringLiteral("未命名章节");
                    return QStringLiteral("第") + ChineseNumberParser::toSimplifiedChineseNumber(*whole + 1) +
                           QStringLiteral("章");
                }
                const double value = std::get<double>(*parsed);
                return QStringLiteral("第") + ChineseNumberParser::toSimplifiedChineseNumber(value + 1) +
                       QStringLiteral("章");
            }
        }
        // The form was there but gave no usable number; digits at the start of the title are not
        // tried in that case.
        return QStringLiteral("未命名章节");
    }
    // Reads the digits as a number, so leading zeros are lost: "007 雨夜" gives "8". A run of digits
    // too long for 64 bits fails to convert and ends in "未命名章节".
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    const auto digits = leadingDigits.match(reference);
    if (digits.hasMatch()) {
        bool ok = false;
        const qint64 n = digits.captured().toLongLong(&ok);
        if (ok && n < kLargest)
            return QString::number(n + 1);
    }
    return QStringLiteral("未命名章节");
}
