/*
 * Finds one word in the stored text of the open book and keeps one result for each chapter or
 * outline entry that contains it. A new text in the search field starts a load, which reads the
 * book, matches a private copy on a worker thread and announces the list through the changed
 * signal. A serial number ties these steps together: each search and each reset takes a new one,
 * and work that resumes with an older number leaves the results and the busy flag alone. A clicked
 * result is passed on to the catalogue and find box controllers, which are looked up at the time
 * of use and may be absent.
 */
#include "pages/book/logics/book_full_search_logic.h"

#include "base/async.h"
#include "data/local/tb_book.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace {
// Gives a null book when no editor controller is registered; startLoadData then shows an empty
// list instead of treating it as a failed read.
QCoro::Task<BookPtr> readOpenBook() {
    auto* editor = findController<BookEditorLogic>();
    if (!editor)
        co_return BookPtr{};
    BookFindOptions options;
    options.containsContent = true;
    options.isDeleted = false;
    auto read = TBBook().findBook(QString(editor->book().id), true, options);
    co_return co_await std::move(read);
}
} // namespace

// The field's controller is a child of this object, so Qt deletes the two together.
BookFullSearchLogic::BookFullSearchLogic(QObject* parent)
    : BaseLogic(parent)
    , searchController_(new RichTextEditingController({}, this))
    , reader_(readOpenBook) {
    connect(searchController_, &RichTextEditingController::valueChanged, this,
            &BookFullSearchLogic::onSearchWordFieldChanged);
}

// Gives nothing for a null chapter, an empty word or a text without a hit, so callers can pass
// list entries unchecked.
std::optional<SearchResult> BookFullSearchLogic::chapterMatch(const ChapterPtr& chapter,
                                                              const QString& word) {
    if (!chapter || word.isEmpty())
        return std::nullopt;
    const QString& content = chapter->content;
    auto hits = RichTextAnnotation::matchWordList(content, EditorSearchBoxLogic::hitStyle(),
                                                  AnnotationType::searchResult, {word});
    if (hits.isEmpty())
        return std::nullopt;
    const int start = hits.first().range.start;
    // Searching back from start - 1 would mean "from the last character" when start is 0, hence
    // the separate case. In "ab\ncdXef" a hit at 5 gives line start 3; with no earlier line break,
    // -1 + 1 gives 0.
    const int lineStart = start > 0 ? int(content.lastIndexOf(u'\n', start - 1)) + 1 : 0;
    int lineEnd = int(content.indexOf(u'\n', start));
    if (lineEnd < 0)
        lineEnd = int(content.size());
    const QStringView paragraph = QStringView(content).mid(lineStart, lineEnd - lineStart);
    const int c = start - lineStart;
    const int n = int(word.size());
    const int size = int(paragraph.size());
    // Cuts a piece by offsets that may lie outside the paragraph: with c = 2, part(-8, 2) gives
    // the first two characters. Clamping from first keeps the bounds of the second clamp in order.
    auto part = [&](int from, int to) {
        from = std::clamp(from, 0, size);
        to = std::clamp(to, from, size);
        return paragraph.mid(from, to - from).toString();
    };
    SearchResult result;
    result.chapter = chapter;
    result.snippet =
        part(c - 10, c) + QChar(0x27E6) + part(c, c + n) + QChar(0x27E7) + part(c + n, c + n + 100);
    result.annotationList = std::move(hits);
    return result;
}

// Uses nothing but its arguments, which lets startLoadData run it on a worker thread.
QList<SearchResult> BookFullSearchLogic::searchBook(const BookEntity& book, const QString& word) {
    QList<SearchResult> results;
    auto take = [&](const ChapterPtr& chapter) {
        if (auto r = chapterMatch(chapter, word))
            results << std::move(*r);
    };
    for (const auto& chapter : book.chapterList)
        take(chapter);
    for (const auto& volume : book.volumeList)
        if (volume)
            for (const auto& chapter : volume->chapterList)
                take(chapter);
    for (const auto& chapter : book.outlineList)
        take(chapter);
    return results;
}

void BookFullSearchLogic::onSearchWordFieldChanged() {
    // A value change that leaves the text as it was starts no search.
    const QString text = searchController_->text();
    if (text == lastSearchWord_)
        return;
    lastSearchWord_ = text;
    fireAndForget(startLoadData(), QStringLiteral("BookFullSearchLogic.startLoadData"));
}

QCoro::Task<> BookFullSearchLogic::startLoadData() {
    // Number and word are taken before the first suspension, so typing during the read cannot
    // alter this search. An empty word takes a number too, which drops a search still under way.
    const quint64 serial = ++serial_;
    const QString word = searchController_->text();
    if (word.isEmpty()) {
        results_.clear();
        loading_ = false;
        Q_EMIT changed({});
        co_return;
    }
    loading_ = true;
    Q_EMIT changed({QStringLiteral("reloadAnimation")});
    // The time starts before the read, so the search itself counts: after 300 ms of work the
    // indicator turns 700 ms more, after 1500 ms it stops at the next turn of the event loop.
    const QDeadlineTimer minimum(indicatorMinMs);
    auto read = reader_();
    BookPtr book;
    bool readOk = true;
    try {
        book = co_await std::move(read);
    } catch (const std::exception&) {
        // A failed read keeps the results that are shown.
        readOk = false;
    }
    if (readOk) {
        QList<SearchResult> found;
        // Without a book, found stays empty and replaces the earlier results.
        if (book) {
            // The copy is the worker's own: the matcher never shares the book with the UI thread.
            auto copy = std::make_shared<BookEntity>(book->deepCopy());
            auto match = QtConcurrent::run([copy, word] { return searchBook(*copy, word); });
            found = co_await std::move(match);
        }
        if (serial == serial_) {
            results_ = std::move(found);
            Q_EMIT changed({});
        }
    }
    // Also reached after a failed read, so the indicator stops then too. A newer search has its
    // own timer and keeps the flag set until that one fires.
    QTimer::singleShot(int(minimum.remainingTime()), this, [this, serial] {
        if (serial != serial_)
            return;
        loading_ = false;
        Q_EMIT changed({QStringLiteral("reloadAnimation")});
    });
}

void BookFullSearchLogic::switchFullSearchPanel() {
    auto* sidebar = findController<RightSidebarLogic>();
    // The panel type is read before togglePanel changes it. The focus request waits in the event
    // loop, so it goes out after the toggle below.
    if (sidebar && sidebar->currentPanelType() == FeaturePanelType::fullSearch)
        resetFullSearchPanel();
    else
        QTimer::singleShot(0, this, [this] { Q_EMIT searchFocusRequested(); });
    if (sidebar)
        sidebar->togglePanel(FeaturePanelType::fullSearch);
    Q_EMIT changed({});
}

void BookFullSearchLogic::resetFullSearchPanel() {
    // Cleared first, so emptying the field below starts no search.
    lastSearchWord_.clear();
    selectedChapterId_.reset();
    // Makes a search still under way outdated; otherwise it would fill the emptied list again.
    ++serial_;
    loading_ = false;
    searchController_->clear();
    results_.clear();
    Q_EMIT changed({});
}

QCoro::Task<> BookFullSearchLogic::onClickResultItem(ChapterPtr chapter) {
    if (!chapter)
        co_return;
    // The controller may be destroyed while the chapter is read. Id and word are copied
    // beforehand, so the find box gets the word as it was at the click.
    QPointer<BookFullSearchLogic> self(this);
    const QString id = chapter->id;
    const QString word = searchController_->text();
    // The find box searches the pane's text: it takes the word once the chapter is read.
    if (auto open = BookMenuLogic::showInPane(id)) {
        co_await std::move(*open);
        if (!self)
            co_return;
    }
    if (auto* menu = findController<BookMenuLogic>()) {
        menu->updateActiveChapter(id);
        menu->autoScrollToChapter(chapter);
    }
    if (auto* box = findController<EditorSearchBoxLogic>())
        box->fullSearchHandle(word);
    selectedChapterId_ = id;
    Q_EMIT changed({});
}
