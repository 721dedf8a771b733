/*
 * Runs one editor pane: it loads a chapter into the title and content fields, turns edits of them
 * into changes of the chapter, and passes saving and history to two helpers. Text enters through
 * updateEditChapterInfo, applyChapter or keepConflictingText, each of which sets chapter_ before
 * the fields. A field's valueChanged signal leads to onContentChanged or onTitleChanged, which
 * compare the field with chapter_ and schedule a save only when they differ. User keystrokes also
 * pass contentWillChange before and contentDidChangeByUser after, for undo steps, typing aids and
 * caret checks. After a co_await, the pane or its chapter may have changed, so both are tested
 * again.
 */
#include "pages/book/logics/editor_body_tab_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/paint_follow_up.h"
#include "base/string_util.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/chapter_save_queue.h"
#include "pages/book/logics/chapter_snapshot_keeper.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "services/book_io/book_ie_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/text_editor_controller/text_span.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
// Two full-width spaces, so an indent adds two units to the text and moves the caret by 2.
const QString kIndent = QStringLiteral("　　");

// Looked up again at each call rather than kept, and it can be null, so callers test the result
// before use.
EditorConfigLogic* config() {
    return findController<EditorConfigLogic>();
}

// Without a configuration controller this is false, so no indent is added.
bool isFormatIntent() {
    auto* c = config();
    return c && c->isFormatIntent();
}

// Openers the typing aid closes, with their closers.
QChar closerOf(QChar opener) {
    // An unlisted character gives a null QChar, which callers test with isNull. The curly double
    // quotes are absent because formatInputChar handles them in a branch of its own.
    static const QHash<QChar, QChar> pairs{{u'‘', u'’'},   {u'《', u'》'}, {u'「', u'」'},
                                           {u'『', u'』'}, {u'（', u'）'}, {u'<', u'>'},
                                           {u'[', u']'},   {u'{', u'}'},   {u'【', u'】'}};
    return pairs.value(opener);
}
} // namespace

// The helpers receive chapter_ through lambdas, so they work on the chapter shown when they run
// and not on the one present at construction. Everything created here has the pane as its parent
// and is destroyed with it.
EditorBodyTabLogic::EditorBodyTabLogic(QString tag, EditorPresenter* presenter, QObject* parent)
    : BaseLogic(parent)
    , tag_(std::move(tag))
    , presenter_(presenter)
    , titleController_(new RichTextEditingController({}, this))
    , contentController_(new RichTextEditingController({}, this))
    , saves_(new ChapterSaveQueue({[this] { return chapter_; },
                                   [this](QString chapterId, ChapterPtr stored) {
                                       return keepConflictingText(std::move(chapterId), std::move(stored));
                                   }},
                                  presenter, this))
    , snapshots_(new ChapterSnapshotKeeper([this] { return chapter_; }, this))
    // After the frame, once its text is painted: later edits of the same frame find no growth and
    // leave the text alone. Posted rather than timed, it costs the event loop no wake-up of its own.
    , afterEdit_(new PaintFollowUp(
          [this] {
              // The length is recorded after formatting, so characters the typing aid added are
              // not taken for growth on the next run.
              formatInputChar();
              lastTextLength_ = int(contentController_->text().size());
          },
          this))
    , caretCheck_(new QTimer(this)) {
    caretCheck_->setSingleShot(true);
    caretCheck_->setTimerType(Qt::PreciseTimer);
    connect(caretCheck_, &QTimer::timeout, this, [this] {
        adjustCursorLocation();
        // One timer serves all waiting checks. With edits at 0 and 30 ms, the timer fires for the
        // first, then starts again with the roughly 30 ms the second deadline has left. A deadline
        // already past gives 0 and fires on the next turn of the event loop.
        if (!caretChecksDue_.isEmpty())
            caretCheck_->start(int(caretChecksDue_.takeFirst().remainingTime()));
    });
    connect(saves_, &ChapterSaveQueue::failureChanged, this, [this] {
        Q_EMIT saveFailureChanged();
        Q_EMIT changed({});
    });
    connect(contentController_, &RichTextEditingController::valueChanged, this,
            &EditorBodyTabLogic::onContentChanged);
    connect(titleController_, &RichTextEditingController::valueChanged, this,
            &EditorBodyTabLogic::onTitleChanged);
    // Corrected fragments are kept as positions in the text, so they must be shifted by each
    // change. A change that carries no old text has nothing to compare and is ignored.
    connect(contentController_, &RichTextEditingController::textChange, this, [](const TextChange& change) {
        if (!change.oldText)
            return;
        if (auto* correction = findController<TextSmartCorrectionLogic>())
            correction->adjustCorrectedFragmentPositions(*change.oldText, change.newText);
    });
}

EditorBodyTabLogic::~EditorBodyTabLogic() = default;

// Starts what depends on other controllers: the delayed sound setup and the two event
// subscriptions, which onClose cancels again. The timers take the pane as context and are dropped
// if it is destroyed first.
void EditorBodyTabLogic::onReady() {
    // The stored typing-sound switch counts from here on, also right after a start.
    QTimer::singleShot(EditorIntervals::soundConfigMs, this, [] {
        if (auto* c = config())
            KeyboardSoundManager::instance().setupSoundConfig(
                c->isEnableKeyboardSound(), c->keyboardSoundSetName(), c->keyboardSoundVolume(),
                c->keyboardSoundPlaybackRate());
    });
    deleteSubscription_ =
        EventBus::instance().on<EditorDeleteChapterEvent>([this](const EditorDeleteChapterEvent& e) {
            if (chapter_ && chapter_->id == e.chapterId)
                fireAndForget(updateEditChapterInfo(std::nullopt), QStringLiteral("empty deleted chapter"));
        });
    // A sync pull must not meet typing that waits in the throttle; afterwards the pane shows what
    // the pull stored (also in immersive mode, where no toolbar is there to ask for it).
    syncSubscription_ = EventBus::instance().on<SyncStateUpdateEvent>([this](const SyncStateUpdateEvent& e) {
        if (e.status == SyncStatus::started)
            flushSave();
        else if (e.status == SyncStatus::finished && chapter_)
            fireAndForget(reloadChapter(true), QStringLiteral("reload after sync"));
    });
}

// Clearing the viewport matters for work already queued: a delayed scroll or caret check that
// still runs finds null and does nothing.
void EditorBodyTabLogic::onClose() {
    saves_->stop();
    snapshots_->stop();
    deleteSubscription_.cancel();
    syncSubscription_.cancel();
    viewport_ = nullptr;
}

EditorTextStyle EditorBodyTabLogic::contentStyle() const {
    auto* c = config();
    return c ? c->contentStyle() : EditorTextStyle{};
}

EditorTextStyle EditorBodyTabLogic::titleStyle() const {
    auto* c = config();
    return c ? c->titleStyle() : EditorTextStyle{};
}

// Runs in four steps: store the text shown, read the row, store again if keys arrived during the
// read, then show the row. The parameters are taken by value because they must outlive each
// suspension, and self is tested before members are touched after one. An empty id acts like no id
// and empties the pane.
QCoro::Task<> EditorBodyTabLogic::updateEditChapterInfo(std::optional<QString> chapterId, bool isOpenChapter,
                                                        bool isSync) {
    QPointer<EditorBodyTabLogic> self(this);
    // An empty pane has nothing to leave. An empty id differs from the shown id, so it counts as
    // leaving as well.
    const bool leaving = chapter_ && (!chapterId || *chapterId != chapter_->id);
    if (leaving) {
        // The chapter shown now is stored (or the author chose what becomes of its text) before
        // the pane lets go of it.
        auto store = saves_->storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!self || !stored)
            co_return;
    } else {
        // Typing still in the throttle belongs to the chapter shown now; its save is queued
        // before the read below.
        saves_->flush();
    }
    // Every edit is stored in the chapter it was typed in, whatever the pane awaits meanwhile.
    const quint64 editsBefore = editSerial_;

    ChapterPtr next;
    if (chapterId && !chapterId->isEmpty()) {
        auto read = readChapter(*chapterId);
        next = co_await std::move(read);
        if (!self)
            co_return;
        // readChapter has already shown the alert. The nested call carries no id, therefore skips
        // the read and cannot recurse further.
        if (!next) {
            auto empty = updateEditChapterInfo(std::nullopt);
            co_await std::move(empty);
            co_return;
        }
    }
    if (chapter_ && (!next || next->id != chapter_->id)) {
        // Keys typed while the next chapter was read went into the one shown: stored there first.
        auto store = saves_->storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!self || !stored)
            co_return;
    }
    // A serial is compared instead of the text, so typing a character and deleting it again during
    // the read still counts as typing.
    const bool typedMeanwhile = editSerial_ != editsBefore;

    // The comparison uses chapter_, which already holds what was typed, so a row equal to the
    // current text takes this short way even after typing. It returns before the scroll below, so
    // reopening the unchanged chapter leaves the page where it is.
    if (chapter_ && next && next->id == chapter_->id && next->title == chapter_->title &&
        next->content == chapter_->content) {
        takeOtherColumns(next);
        co_return;
    }
    showChapter(next, typedMeanwhile, isSync);
    if (isOpenChapter && next && config() && config()->enterChapterLocationIndex() == 1)
        scrollToEndSoon();
}

// Returns null both for a missing row and for a pane destroyed during the read. The caller's own
// test of self tells the two apart, and the presenter is used only after the pane is known to
// live.
QCoro::Task<ChapterPtr> EditorBodyTabLogic::readChapter(QString chapterId) {
    QPointer<EditorBodyTabLogic> self(this);
    auto read = TBChapter().findChapter(chapterId);
    ChapterPtr next = co_await std::move(read);
    if (!self)
        co_return ChapterPtr();
    if (next)
        co_return next;
    EditorAlert alert;
    alert.content = QStringLiteral("章节不存在，或被其他设备删除 id=") + chapterId;
    EditorPrompts::alert(presenter_, alert);
    co_return ChapterPtr();
}

void EditorBodyTabLogic::takeOtherColumns(const ChapterPtr& next) {
    // Same texts: keep caret, stacks and timer, but take the row's other columns (a move, a
    // sort, a retype or a conflict mark made meanwhile) so the next save cannot undo them.
    const QString title = chapter_->title;
    // The row is copied into the existing object and the pointer stays the same. The title and
    // content are kept aside before that copy and put back once the base has been taken.
    const QString content = chapter_->content;
    *chapter_ = *next;
    saves_->takeBase(*next);
    chapter_->title = title;
    chapter_->content = content;
}

// Decides between three outcomes: empty the pane, keep the fields and move their text into the
// row, or load the row into the fields. Everything that asks about the previous chapter, its id,
// unsaved text and failed save, is evaluated before chapter_ is replaced.
void EditorBodyTabLogic::showChapter(const ChapterPtr& next, bool typedMeanwhile, bool isSync) {
    if (auto* correction = findController<TextSmartCorrectionLogic>())
        correction->closeCorrectionPanel();

    const std::optional<QString> previousId = chapter_ ? std::optional<QString>(chapter_->id) : std::nullopt;
    const bool focused = titleFocused_ || contentFocused_;
    const bool sameChapter = chapter_ && next && next->id == chapter_->id;
    // A reload never replaces text that is not stored yet (typed while the row was read, or
    // waiting for a failed save to be retried).
    const bool keepFields =
        sameChapter && ((isSync && focused && hasUnsavedTyping()) || typedMeanwhile || hasUnsavedText());
    if (!sameChapter) {
        // Whatever failed to store belonged to the chapter left (stored or let go by now).
        saves_->forgetFailure();
    }
    // This must come before the fields are filled. Their listeners compare with chapter_, so a
    // freshly loaded text finds itself equal and starts no save; with the old chapter still here,
    // the new text would be written into it.
    chapter_ = next;

    if (!next) {
        emptyFields();
    } else if (keepFields) {
        if (isSync)
            LogUtil::d(QStringLiteral("正在输入过程中云同步，不更新文本内容"));
        // The fields win over the row read: what the author typed meanwhile is stored.
        next->title = titleController_->text();
        // The base is not taken in this branch, so it stays as it was before the read and the kept
        // text can still be told apart from it.
        next->content = contentController_->text();
        next->wordCount = StringUtil::getTextContentCount(next->content);
        if (hasUnsavedText())
            scheduleSave();
    } else {
        // Taken from the row before any replacement by the indent below. When a blank chapter gets
        // the indent, its text then differs from chapter_ and is treated as an edit.
        saves_->takeBase(*next);
        if (isSync && focused) {
            // The stored text replaced what the author sees: the old value stays one undo away.
            undoList_.push(contentController_->value());
        }
        // Setting the title runs onTitleChanged at once; the text equals chapter_->title, so
        // nothing is scheduled.
        titleController_->setText(next->title);
        // A view of the text: trimming the text itself would copy all of a long chapter.
        const bool keepText = !QStringView(next->content).trimmed().isEmpty() || !isFormatIntent();
        std::optional<int> caret;
        // Read before setContent replaces the selection. A caret at 120 over a new text of 100
        // units lands at 100. An unfocused or empty field, or a caret at 0, gets no caret of its
        // own.
        const int offset = contentController_->selection().baseOffset;
        if (contentFocused_ && !contentController_->text().isEmpty() && offset > 0)
            caret = std::min(offset, int(keepText ? next->content.size() : kIndent.size()));
        setContent(keepText ? next->content : kIndent, caret);
        // The field may already have held that text (an emptied pane shows the indent too): the
        // listener still has to take it into the chapter.
        onContentChanged();
    }

    // A loaded text is not typing: without this, formatInputChar would see the longer text as
    // growth and might close a bracket or add an indent.
    lastTextLength_ = int(contentController_->text().size());
    snapshots_->restartStep();
    const std::optional<QString> nextId = next ? std::optional<QString>(next->id) : std::nullopt;
    // Undo across chapters would put one chapter's text into another, so the stacks go when the id
    // changes. A reload of the same chapter keeps them, together with the value pushed above
    // during a sync.
    if (nextId != previousId) {
        undoList_.clear();
        redoList_.clear();
        if (viewport_)
            viewport_->scrollTo(0, 0);
    }
    if (auto* c = config(); c && c->isSensitiveHighlight())
        detectAllSensitive();
    if (auto* search = findController<EditorSearchBoxLogic>())
        search->detectSearchAnnotations(true);
    refreshBars();
    Q_EMIT changed({});
}

// Waits for a return to the event loop and asks for the maximum offset only then, so the value is
// not the one from before the new text was shown.
void EditorBodyTabLogic::scrollToEndSoon() {
    QTimer::singleShot(0, this, [this] {
        if (viewport_)
            viewport_->scrollTo(viewport_->maxScrollOffset(), EditorIntervals::scrollAnimationMs);
    });
}

// Takes the same path as opening a chapter, with the id already shown, so unsaved typing is
// protected in the same way. An empty pane has nothing to reload.
QCoro::Task<> EditorBodyTabLogic::reloadChapter(bool isSync) {
    if (!chapter_)
        co_return;
    auto task = updateEditChapterInfo(QString(chapter_->id), false, isSync);
    co_await std::move(task);
}

// Unlike updateEditChapterInfo, this stores nothing first and leaves the undo stacks and the
// toolbars alone, so the caller must have dealt with any unsaved text. Null empties the pane.
void EditorBodyTabLogic::applyChapter(const ChapterPtr& chapter) {
    chapter_ = chapter;
    if (!chapter) {
        emptyFields();
    } else {
        saves_->takeBase(*chapter);
        titleController_->setText(chapter->title);
        setContent(chapter->content, std::nullopt);
    }
    lastTextLength_ = int(contentController_->text().size());
    Q_EMIT changed({});
}

// Both callers have set chapter_ to null by now. The listeners therefore find no chapter to write
// to, and the cleared text or the indent is never saved.
void EditorBodyTabLogic::emptyFields() {
    saves_->clearBase();
    titleController_->setText({});
    setContent(isFormatIntent() ? kIndent : QString(), std::nullopt);
}

// Text and caret go in as one value, so listeners never see the new text with the old caret.
// Without a caret the value carries a default selection. This pushes no undo step; callers that
// want one push the old value first.
void EditorBodyTabLogic::setContent(const QString& text, std::optional<int> caret) {
    TextEditingValue value{text, TextSelection{}, TextRange::empty()};
    if (caret)
        value.selection = TextSelection::collapsed(*caret);
    contentController_->setValue(value);
}

// Compares what the fields hold now with the base, whereas hasUnsavedText asks the queue about its
// saves.
bool EditorBodyTabLogic::hasUnsavedTyping() const {
    return saves_->differsFromBase(titleController_->text(), contentController_->text());
}

void EditorBodyTabLogic::onContentChanged() {
    const QString& text = contentController_->text();
    // Without a chapter this is true for any notification, so an empty pane never counts a caret
    // move.
    const bool textChanged = !chapter_ || text != chapter_->content;
    // Layer changes notify too; only a caret move without an edit picks the current hit (an edit
    // leaves none current until the caret moves again). The edit's caret is taken first: the
    // layers it changes notify from inside this call, and must not count it as a move.
    const TextSelection selection = contentController_->selection();
    const bool caretMoved = !textChanged && !(selection == lastContentSelection_);
    lastContentSelection_ = selection;
    // User edits, undo, redo and replacements all arrive here through valueChanged, so this is the
    // one place where content reaches the chapter and its save. Loads pass by, since their text
    // was put into chapter_ beforehand.
    if (textChanged) {
        if (chapter_) {
            ++editSerial_;
            chapter_->wordCount = countWords(text);
            chapter_->content = text;
            scheduleSave();
        }
        if (auto* sensitive = findController<EditorSensitiveLogic>(tag_))
            sensitive->detectSensitive(contentController_);
        if (auto* search = findController<EditorSearchBoxLogic>())
            search->detectSearchAnnotations(true);
        refreshUndoButtons();
    }
    if (caretMoved) {
        if (auto* sensitive = findController<EditorSensitiveLogic>(tag_))
            sensitive->onCursorChangedUpdateIndex(contentController_);
        if (auto* search = findController<EditorSearchBoxLogic>())
            search->onCursorChangedUpdateIndex(selection);
    }
    // Every change, an edit or a move of the caret, shows its counts right after its paint.
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->refreshSoon();
}

// Recounting is limited to the middle that differs. From 春天来了 to 春天又来了 the prefix is 2 and the
// suffix 2, so the old stretch has 4-2-2=0 characters and the new one 5-2-2=1, and the total
// changes by the count of 又. This holds only while getTextContentCount judges characters one by
// one, independent of their neighbours.
qint64 EditorBodyTabLogic::countWords(const QString& text) {
    // After a keystroke only the stretch it changed is counted again.
    const QString& counted = counted_.text;
    // With nothing counted yet, or one side empty, there is no common part to reuse, so the whole
    // text is counted.
    if (counted.isNull() || counted.isEmpty() || text.isEmpty()) {
        counted_ = {text, StringUtil::getTextContentCount(text)};
        return counted_.count;
    }
    const auto [prefix, suffix] = TextSpan::change(counted, text);
    const qint64 removed =
        StringUtil::getTextContentCount(QStringView(counted).mid(prefix, counted.size() - prefix - suffix));
    const qint64 added =
        StringUtil::getTextContentCount(QStringView(text).mid(prefix, text.size() - prefix - suffix));
    // The reference counted points into counted_, so counted_ may be overwritten only after both
    // stretches have been measured.
    counted_ = {text, counted_.count - removed + added};
    return counted_.count;
}

// Works like onContentChanged for the title, but without search hits, word count or undo buttons:
// the undo stacks hold content values only.
void EditorBodyTabLogic::onTitleChanged() {
    const QString& text = titleController_->text();
    const bool textChanged = !chapter_ || text != chapter_->title;
    if (textChanged) {
        if (chapter_) {
            ++editSerial_;
            chapter_->title = text;
            scheduleSave();
        }
        if (auto* sensitive = findController<EditorSensitiveLogic>(tag_))
            sensitive->detectSensitive(titleController_);
    }
    const TextSelection selection = titleController_->selection();
    const bool caretMoved = !textChanged && !(selection == lastTitleSelection_);
    lastTitleSelection_ = selection;
    if (caretMoved)
        if (auto* sensitive = findController<EditorSensitiveLogic>(tag_))
            sensitive->onCursorChangedUpdateIndex(titleController_);
}

// Must run before the edit is applied, because the value to return to is gone from the controller
// afterwards.
void EditorBodyTabLogic::contentWillChange(const TextEditingValue& oldValue, const TextEditingValue& newValue,
                                           bool isInputMethodCommit) {
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->onContentWillChanged(oldValue.text, newValue.text, isInputMethodCommit);
    // The top bar's undo button follows in onContentChanged, which every stored edit reaches.
    undoList_.push(oldValue);
}

void EditorBodyTabLogic::contentDidChangeByUser() {
    // Timers kept by the pane: a key no longer makes and destroys two timer objects.
    afterEdit_->request();
    // Each edit gets its own check at its own deadline. While the timer runs, later ones are
    // queued in order and not merged, so the timer is never restarted by typing.
    if (caretCheck_->isActive())
        caretChecksDue_.append(QDeadlineTimer(EditorIntervals::caretCheckMs, Qt::PreciseTimer));
    else
        caretCheck_->start(EditorIntervals::caretCheckMs);
    // Tried at each user edit until the keeper reports that its first snapshot is kept.
    if (chapter_ && !snapshots_->isFirstKept())
        fireAndForget(trySaveChapterHistory(), QStringLiteral("first history snapshot"));
}

// A pane without a chapter offers no undo even if values remain on the stack, since there would be
// nothing to store the result in.
bool EditorBodyTabLogic::isCanUndo() const {
    return chapter_ && !undoList_.isEmpty();
}

bool EditorBodyTabLogic::isCanCancelUndo() const {
    return chapter_ && !redoList_.isEmpty();
}

// The value moves between the two stacks: the current one goes onto redo before the popped one
// replaces it. Undoing a deletion makes the text longer, so the length is recorded at once;
// otherwise a pending formatInputChar would take the restored text for typing.
void EditorBodyTabLogic::undo() {
    if (!isCanUndo())
        return;
    redoList_.push(contentController_->value());
    contentController_->setValue(undoList_.pop());
    lastTextLength_ = int(contentController_->text().size());
}

void EditorBodyTabLogic::redo() {
    if (!isCanCancelUndo())
        return;
    undoList_.push(contentController_->value());
    contentController_->setValue(redoList_.pop());
    lastTextLength_ = int(contentController_->text().size());
}

// Completes what was just typed, judging by the character before the caret. Pressing Enter after 甲
// with one blank row and the indent on gives added = one line break plus two spaces, so the caret
// moves from 2 to 5.
void EditorBodyTabLogic::formatInputChar() {
    const QString text = contentController_->text();
    const int n = int(text.size());
    const int b = contentController_->selection().baseOffset;
    // Only growth since the last recorded length counts as typing, so a deletion or a mere caret
    // move adds nothing. The bounds on b also keep the index b - 1 below valid.
    if (n <= lastTextLength_ || b < 1 || b > n || !contentFocused_)
        return;
    auto* c = config();
    if (!c)
        return;
    const QChar typed = text[b - 1];
    const QChar after = b < n ? text[b] : QChar();
    QString next;
    int caret = b;
    if (typed == u'\n') {
        const int k = std::max(0, c->emptyRowCount());
        const QString added = QString(k, u'\n') + (c->isFormatIntent() ? kIndent : QString());
        if (added.isEmpty())
            return;
        next = text.left(b) + added + text.mid(b);
        caret = b + int(added.size());
    } else if (!c->isCompletePunctuation()) {
        return;
    } else if (typed == u'“' || typed == u'”') {
        // Either curly quote is turned into an opening one, because a keyboard may deliver the
        // closing form. 说” with the caret at 2 becomes 说“” with the caret still at 2, between the
        // marks. If a closing quote already follows, no second one is added.
        next = text.left(b - 1) + (after == u'”' ? QStringLiteral("“") : QStringLiteral("“”")) + text.mid(b);
    } else if (const QChar closer = closerOf(typed); !closer.isNull() && after != closer) {
        // The caret stays at b, between opener and closer. An opener that already stands before
        // its closer is left alone, so the closer is not doubled.
        next = text.left(b) + closer + text.mid(b);
    } else {
        return;
    }
    // No undo step is pushed here: the value from before the keystroke is already on the stack, so
    // one undo removes the typed character together with what was added.
    setContent(next, caret <= next.size() ? std::optional<int>(caret) : std::nullopt);
}

// Keeps the line being typed above the bottom margin. It only ever scrolls down, and only when the
// pane has focus, the setting is on and a view is attached.
void EditorBodyTabLogic::adjustCursorLocation() {
    if (!contentFocused_) {
        LogUtil::d(QStringLiteral("没有焦点，无需纠正光标位置"));
        return;
    }
    auto* c = config();
    if (!c || !c->isAdaptiveEditorScroll() || !viewport_)
        return;
    const int s = contentController_->selection().start();
    if (s < 1 || s > contentController_->text().size()) {
        LogUtil::d(QStringLiteral("无效的selection"));
        return;
    }
    // The character before the caret is measured, since at the end of the text none follows it.
    // That is why a caret at 0 was turned away above.
    const auto box = viewport_->contentRangeRect(s - 1, s);
    if (!box)
        return;
    const double offset = viewport_->scrollOffset();
    // The box is in the content's own coordinates, so the title height is added and the scroll
    // offset taken off. With a view of 800 and a margin of 25 percent, limit is 800-(20+200)=580.
    // A box bottom of 700 at offset 100 gives y=660, so the page scrolls by 80 to 180, if the
    // maximum allows.
    const double y = box->bottom() + titleHeight - offset;
    const double limit = viewHeight_ - (20 + viewHeight_ * c->bottomMarginPercent() / 100.0);
    if (y > limit) {
        const double target = std::clamp(offset + y - limit, 0.0, viewport_->maxScrollOffset());
        viewport_->scrollTo(target, EditorIntervals::scrollAnimationMs);
    }
}

// Inserts at the selection's base and removes no selected text. XY put into abcd at 2 gives abXYcd
// with the caret at 4. Without a valid caret it shows a notice and changes nothing.
void EditorBodyTabLogic::insertTextAtCurrentCursor(const QString& text) {
    const TextEditingValue current = contentController_->value();
    const int b = current.selection.baseOffset;
    if (b < 0 || b > current.text.size()) {
        HUDUtil::showToast(QStringLiteral("请先激活光标再操作"));
        return;
    }
    Q_EMIT contentFocusRequested();
    undoList_.push(current);
    const QString next = current.text.left(b) + text + current.text.mid(b);
    const int caret = b + int(text.size());
    setContent(next, caret <= next.size() ? std::optional<int>(caret) : std::nullopt);
    // Program edits bypass contentWillChange, where typed characters are normally counted, so the
    // insertion is reported here.
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->addTypedCount(text.size());
}

void EditorBodyTabLogic::formatChapter() {
    auto* c = config();
    if (!chapter_ || !c)
        return;
    // Uses the same blank row and indent settings as the typing aid, applied to the whole text.
    // The result reaches the chapter and its save through onContentChanged.
    setContent(BookIEUtil::formatChapterContent(contentController_->text(), c->emptyRowCount(),
                                                c->isFormatIntent(), c->isFormatRemoveSpace()),
               std::nullopt);
}

void EditorBodyTabLogic::scrollToTextRange(std::optional<TextRange> range, int selectionLength) {
    if (!range) {
        if (viewport_)
            viewport_->scrollTo(0, EditorIntervals::scrollAnimationMs);
        return;
    }
    // Without a view, or when the range has no box, the method ends here and the selection stays
    // unchanged as well.
    const auto box = viewport_ ? viewport_->contentRangeRect(range->start, range->end) : std::nullopt;
    if (!box)
        return;
    const double top = box->top() + titleHeight;
    const double bottom = box->bottom() + titleHeight;
    const double offset = viewport_->scrollOffset();
    // A range already fully visible causes no scroll. Otherwise its middle is brought to the
    // middle of the view: top 1060 and bottom 1090 in a view of 600 give 1075-300=775, held
    // between 0 and the maximum offset.
    if (top < offset || bottom > offset + viewHeight_) {
        const double target =
            std::clamp((top + bottom) / 2 - viewHeight_ / 2, 0.0, viewport_->maxScrollOffset());
        viewport_->scrollTo(target, EditorIntervals::scrollAnimationMs);
    }
    TextSelection selection = TextSelection::collapsed(range->end);
    if (selectionLength > 0) {
        selection = {range->start, range->start + selectionLength};
        if (!contentFocused_)
            Q_EMIT contentFocusRequested();
    }
    // The range may come from an older text, so it is checked against the present one. Setting the
    // selection notifies onContentChanged, which treats it as a caret move and so picks the
    // current hit.
    if (contentController_->isSelectionWithinTextBounds(selection) && selection.start() >= 0)
        contentController_->setSelection(selection);
    else
        LogUtil::d(QStringLiteral("光标操作失败，无效范围 selection:%1,%2")
                       .arg(selection.baseOffset)
                       .arg(selection.extentOffset));
}

namespace {
// The end is exclusive and may equal the length. An empty range is accepted and acts as an
// insertion point.
bool isRangeIn(const TextRange& r, int length) {
    return r.start >= 0 && r.start <= r.end && r.end <= length;
}
} // namespace

void EditorBodyTabLogic::replaceText(TextRange range, const QString& text) {
    const TextEditingValue current = contentController_->value();
    if (!isRangeIn(range, int(current.text.size()))) {
        LogUtil::d(QStringLiteral("替换失败，无效范围 %1").arg(range.toString()));
        return;
    }
    // Pushed only after the range has passed its check, so a refused replacement leaves no empty
    // undo step.
    undoList_.push(current);
    QString next = current.text;
    next.replace(range.start, range.end - range.start, text);
    setContent(next, std::nullopt);
    // The replacement is selected even where no view measures it (the scroll needs one).
    contentController_->setSelection({range.start, range.start + int(text.size())});
    scrollToTextRange(range, int(text.size()));
}

void EditorBodyTabLogic::replaceAllSearchResult(const QString& search, const QString& replacement) {
    // An empty search text would put the replacement between every two characters.
    if (search.isEmpty())
        return;
    const TextEditingValue current = contentController_->value();
    // Without a match the method stops before the undo push, so undo gains no step that changes
    // nothing. The comparison is case sensitive, as is the replacement below.
    if (!current.text.contains(search))
        return;
    undoList_.push(current);
    QString next = current.text;
    next.replace(search, replacement);
    setContent(next, std::nullopt);
    // The old hits are offsets into the text just replaced, so they are cleared, with no hit
    // current.
    onSearchStatusChanged(true, {}, -1);
}

// Ranges may come in any order, because each is moved by the length changes of those already done
// before it. In aabbcc, replacing 0-2 by x gives xbbcc with a delta of -1; the range 4-6 then
// starts at 3, and yyy gives xbbyyy.
void EditorBodyTabLogic::replaceMultiText(const QList<TextRange>& ranges, const QStringList& texts) {
    const TextEditingValue original = contentController_->value();
    const int length = int(original.text.size());
    struct Done {
        TextRange range;
        int delta;
    };
    QList<Done> done;
    QString next = original.text;
    // A range without a text, or a text without a range, is ignored.
    const qsizetype count = std::min(ranges.size(), texts.size());
    for (qsizetype i = 0; i < count; ++i) {
        const TextRange r = ranges[i];
        // Compared in the original offsets. Ranges that only touch, such as 0-2 and 2-4, do not
        // overlap and are both replaced.
        const bool overlaps = std::any_of(done.begin(), done.end(), [&](const Done& d) {
            return r.start < d.range.end && d.range.start < r.end;
        });
        if (!isRangeIn(r, length) || overlaps) {
            LogUtil::d(QStringLiteral("替换失败，无效范围 %1").arg(r.toString()));
            continue;
        }
        int shift = 0;
        for (const Done& d : done)
            if (d.range.end <= r.start)
                shift += d.delta;
        // Pushed once, before the first replacement that succeeds, so a single undo brings back
        // the whole original. If every range is refused, no step is added.
        if (done.isEmpty())
            undoList_.push(original);
        next.replace(r.start + shift, r.end - r.start, texts[i]);
        done.append({r, int(texts[i].size()) - (r.end - r.start)});
        // Each step is an edit of its own for the listeners (fragments, save, highlights).
        setContent(next, std::nullopt);
    }
}

void EditorBodyTabLogic::onSearchStatusChanged(bool enabled, const QList<RichTextAnnotation>& hits,
                                               int currentIndex) {
    contentController_->changeSearchAnnotations(enabled, currentIndex, hits);
}

void EditorBodyTabLogic::scheduleSave() {
    saves_->schedule();
}

void EditorBodyTabLogic::flushSave() {
    saves_->flush();
}

QCoro::Task<> EditorBodyTabLogic::savePending() {
    return saves_->savePending();
}

QCoro::Task<> EditorBodyTabLogic::saveChapter() {
    return saves_->save();
}

bool EditorBodyTabLogic::hasUnsavedText() const {
    return saves_->hasUnsavedText();
}

const QString& EditorBodyTabLogic::saveFailure() const {
    return saves_->failure();
}

QCoro::Task<bool> EditorBodyTabLogic::storeBeforeLeaving() {
    return saves_->storeBeforeLeaving();
}

QCoro::Task<> EditorBodyTabLogic::trySaveChapterHistory() {
    return snapshots_->keepFirst();
}

QCoro::Task<> EditorBodyTabLogic::autoSaveChapterHistory() {
    return snapshots_->keep();
}

bool EditorBodyTabLogic::isHistoryTimerActive() const {
    return snapshots_->isStepActive();
}

// Decides only the wording of the conflict notice. The row counts as the other pane's work when it
// equals that pane's base or the texts it holds now; a pane that is absent or shows another
// chapter gives false.
bool EditorBodyTabLogic::changedByOtherPane(const ChapterEntity& stored) const {
    const QString otherTag = tag_ == EditorBodyTabManagerLogic::leftTag ? EditorBodyTabManagerLogic::rightTag
                                                                        : EditorBodyTabManagerLogic::leftTag;
    const auto* other = findController<EditorBodyTabLogic>(otherTag);
    if (!other || other == this || !other->chapter_ || other->chapter_->id != stored.id)
        return false;
    return other->saves_->isBase(stored) ||
           (other->chapter_->title == stored.title && other->chapter_->content == stored.content);
}

// Resolves a save conflict in favour of the stored row without losing the author's text, which
// goes to the history first and then onto the undo stack.
QCoro::Task<> EditorBodyTabLogic::keepConflictingText(QString chapterId, ChapterPtr stored) {
    QPointer<EditorBodyTabLogic> self(this);
    // The author's text goes into the history, the pane shows the stored one.
    HistoryEntity snapshot;
    // Filled before the await, so the history gets the text as it stood when the conflict was met,
    // even if typing goes on.
    snapshot.chapterId = chapterId;
    snapshot.title = titleController_->text();
    snapshot.content = contentController_->text();
    snapshot.wordCount = StringUtil::getTextContentCount(snapshot.content);
    auto keep = TBChapterHistory().createHistory(snapshot);
    co_await std::move(keep);
    // If the pane has moved to another chapter meanwhile, the snapshot is still kept but the
    // fields are left alone.
    if (!self || !chapter_ || chapter_->id != chapterId)
        co_return;
    // A save still waiting in the throttle is dropped first, since it belongs to the text that is
    // about to be replaced.
    saves_->cancelPending();
    // Read again after the await, so keys typed while the snapshot was written can be brought back
    // by undo.
    undoList_.push(contentController_->value());
    chapter_ = stored;
    saves_->takeBase(*stored);
    titleController_->setText(stored->title);
    const int offset = contentController_->selection().baseOffset;
    // The caret stays at its offset, or at the end of a shorter text: 500 in a stored text of 300
    // units becomes 300. A negative offset means there was no caret to keep.
    setContent(stored->content, offset >= 0
                                    ? std::optional<int>(std::min(offset, int(stored->content.size())))
                                    : std::nullopt);
    lastTextLength_ = int(contentController_->text().size());
    HUDUtil::showToast(
        changedByOtherPane(*stored)
            ? QStringLiteral("本章已在另一个窗格中修改，已显示最新内容，您的内容已存入历史版本")
            : QStringLiteral("本章已在其他设备修改，已显示最新内容，您的内容已存入历史版本"));
    Q_EMIT changed({});
}

void EditorBodyTabLogic::refreshUndoButtons() {
    const std::pair<bool, bool> now{isCanUndo(), isCanCancelUndo()};
    // Avoids a toolbar refresh at each key. The second edit in a row normally finds undo possible
    // already and ends here.
    if (now == shownUndo_)
        return;
    shownUndo_ = now;
    if (auto* top = findController<EditorTopBarLogic>())
        top->refreshSoon();
}

void EditorBodyTabLogic::refreshBars() {
    // The bars are refreshed without comparing, so the remembered state is brought up to date too;
    // otherwise the next edit could refresh the top bar again for a state it already shows.
    shownUndo_ = {isCanUndo(), isCanCancelUndo()};
    if (auto* top = findController<EditorTopBarLogic>())
        top->refresh();
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->refresh();
}

void EditorBodyTabLogic::detectAllSensitive() {
    if (auto* sensitive = findController<EditorSensitiveLogic>(tag_)) {
        sensitive->detectSensitive(titleController_);
        sensitive->detectSensitive(contentController_);
    }
}

void EditorBodyTabLogic::switchCurrentTab() {
    auto* manager = findController<EditorBodyTabManagerLogic>();
    // With a single pane there is nothing to switch, so focus changes the active tab only in the
    // double layout.
    if (manager && manager->isDoubleTab())
        manager->switchTab(tag_);
}

// Gaining focus makes this pane the active one. Losing it only clears the flag, since focus may
// have gone to something that is no pane.
void EditorBodyTabLogic::setTitleFocused(bool focused) {
    titleFocused_ = focused;
    if (focused)
        switchCurrentTab();
}

void EditorBodyTabLogic::setContentFocused(bool focused) {
    // Set before the switch, so code run by the tab change already sees the new focus. The typing
    // aid and the caret check do nothing while this is false.
    contentFocused_ = focused;
    if (focused)
        switchCurrentTab();
}

// Only records the sizes and starts no scroll or signal, so calling it from a layout cannot set
// off another one. The scroll calculations read the height when they next run.
void EditorBodyTabLogic::setViewSize(double textWidth, double viewHeight) {
    viewWidth_ = textWidth;
    viewHeight_ = viewHeight;
}
