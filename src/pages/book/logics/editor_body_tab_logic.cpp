#include "pages/book/logics/editor_body_tab_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/string_util.h"
#include "base/timing_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/tb_transaction.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/chapter_history_versions.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_text_span.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "services/book_io/book_ie_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {
const QString kIndent = QStringLiteral("　　");

EditorConfigLogic* config() {
    return findController<EditorConfigLogic>();
}

bool isFormatIntent() {
    auto* c = config();
    return c && c->isFormatIntent();
}

// Openers the typing aid closes, with their closers.
QChar closerOf(QChar opener) {
    static const QHash<QChar, QChar> pairs{{u'‘', u'’'},   {u'《', u'》'}, {u'「', u'」'},
                                           {u'『', u'』'}, {u'（', u'）'}, {u'<', u'>'},
                                           {u'[', u']'},   {u'{', u'}'},   {u'【', u'】'}};
    return pairs.value(opener);
}

// The database's reason for a failed write, in words for the author.
QString failureNotice(const QString& dbError) {
    const QString e = dbError.toLower();
    QString reason;
    if (e.contains(QLatin1String("full")))
        reason = QStringLiteral("磁盘空间已满");
    else if (e.contains(QLatin1String("readonly")) || e.contains(QLatin1String("read-only")) ||
             e.contains(QLatin1String("read only")))
        reason = QStringLiteral("数据库文件只读");
    else if (e.contains(QLatin1String("locked")) || e.contains(QLatin1String("busy")))
        reason = QStringLiteral("数据库正被占用");
    else if (e.contains(QLatin1String("unable to open")) || e.contains(QLatin1String("i/o")))
        reason = QStringLiteral("无法读写数据库文件");
    else
        reason = dbError.isEmpty() ? QStringLiteral("未知错误") : dbError;
    return QStringLiteral("保存失败：%1。未保存的文字仍在编辑器中，正在自动重试").arg(reason);
}

// What a save transaction found and did; filled on the worker, read back on the UI thread.
struct SaveOutcome {
    bool missing = false;
    ChapterPtr newer; // the stored row a pull replaced meanwhile
    bool saved = false;
    qint64 dirty = 0;
    qint64 updatedAt = 0;
};
} // namespace

EditorBodyTabLogic::EditorBodyTabLogic(QString tag, EditorPresenter* presenter, QObject* parent)
    : BaseLogic(parent)
    , tag_(std::move(tag))
    , presenter_(presenter)
    , titleController_(new RichTextEditingController({}, this))
    , contentController_(new RichTextEditingController({}, this))
    , historyTimer_(new QTimer(this))
    , retryTimer_(new QTimer(this)) {
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &EditorBodyTabLogic::retrySave);
    connect(contentController_, &RichTextEditingController::valueChanged, this,
            &EditorBodyTabLogic::onContentChanged);
    connect(titleController_, &RichTextEditingController::valueChanged, this,
            &EditorBodyTabLogic::onTitleChanged);
    connect(contentController_, &RichTextEditingController::textChange, this, [](const TextChange& change) {
        if (!change.oldText)
            return;
        if (auto* correction = findController<TextSmartCorrectionLogic>())
            correction->adjustCorrectedFragmentPositions(*change.oldText, change.newText);
    });
    connect(historyTimer_, &QTimer::timeout, this,
            [this] { fireAndForget(autoSaveChapterHistory(), QStringLiteral("history snapshot")); });
}

EditorBodyTabLogic::~EditorBodyTabLogic() = default;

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

void EditorBodyTabLogic::onClose() {
    flushSave();
    historyTimer_->stop();
    retryTimer_->stop();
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

QCoro::Task<> EditorBodyTabLogic::updateEditChapterInfo(std::optional<QString> chapterId, bool isOpenChapter,
                                                        bool isSync) {
    QPointer<EditorBodyTabLogic> self(this);
    const bool leaving = chapter_ && (!chapterId || *chapterId != chapter_->id);
    if (leaving) {
        // The chapter shown now is stored (or the author chose what becomes of its text) before
        // the pane lets go of it.
        auto store = storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!self || !stored)
            co_return;
    } else {
        // Typing still in the throttle belongs to the chapter shown now; its save is queued
        // before the read below.
        flushSave();
    }
    // Every edit is stored in the chapter it was typed in, whatever the pane awaits meanwhile.
    const quint64 editsBefore = editSerial_;

    ChapterPtr next;
    if (chapterId && !chapterId->isEmpty()) {
        auto read = TBChapter().findChapter(*chapterId);
        next = co_await std::move(read);
        if (!self)
            co_return;
        // The text of a row read from the store keeps the room its UTF-8 form needed, up to
        // three times its own size; the pane holds it for as long as the chapter is open.
        if (next)
            next->content.squeeze();
        if (!next) {
            EditorAlert alert;
            alert.content = QStringLiteral("章节不存在，或被其他设备删除 id=") + *chapterId;
            EditorPrompts::alert(presenter_, alert);
            auto empty = updateEditChapterInfo(std::nullopt);
            co_await std::move(empty);
            co_return;
        }
    }
    if (chapter_ && (!next || next->id != chapter_->id)) {
        // Keys typed while the next chapter was read went into the one shown: stored there first.
        auto store = storeBeforeLeaving();
        const bool stored = co_await std::move(store);
        if (!self || !stored)
            co_return;
    }
    const bool typedMeanwhile = editSerial_ != editsBefore;

    if (chapter_ && next && next->id == chapter_->id && next->title == chapter_->title &&
        next->content == chapter_->content) {
        // Same texts: keep caret, stacks and timer, but take the row's other columns (a move, a
        // sort, a retype or a conflict mark made meanwhile) so the next save cannot undo them.
        const QString title = chapter_->title;
        const QString content = chapter_->content;
        *chapter_ = *next;
        takeBase(*next);
        chapter_->title = title;
        chapter_->content = content;
        co_return;
    }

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
        retryDelayMs_ = 0;
        retryTimer_->stop();
        setSaveFailure({});
    }
    chapter_ = next;

    if (!next) {
        emptyFields();
    } else if (keepFields) {
        if (isSync)
            LogUtil::d(QStringLiteral("正在输入过程中云同步，不更新文本内容"));
        // The fields win over the row read: what the author typed meanwhile is stored.
        next->title = titleController_->text();
        next->content = contentController_->text();
        next->wordCount = StringUtil::getTextContentCount(next->content);
        if (hasUnsavedText())
            scheduleSave();
    } else {
        takeBase(*next);
        if (isSync && focused) {
            // The stored text replaced what the author sees: the old value stays one undo away.
            undoList_.push(contentController_->value());
        }
        titleController_->setText(next->title);
        const bool keepText = !next->content.trimmed().isEmpty() || !isFormatIntent();
        std::optional<int> caret;
        const int offset = contentController_->selection().baseOffset;
        if (contentFocused_ && !contentController_->text().isEmpty() && offset > 0)
            caret = std::min(offset, int(keepText ? next->content.size() : kIndent.size()));
        setContent(keepText ? next->content : kIndent, caret);
        // The field may already have held that text (an emptied pane shows the indent too): the
        // listener still has to take it into the chapter.
        onContentChanged();
    }

    lastTextLength_ = int(contentController_->text().size());
    restartHistoryTimer();
    const std::optional<QString> nextId = next ? std::optional<QString>(next->id) : std::nullopt;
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

    if (isOpenChapter && next && config() && config()->enterChapterLocationIndex() == 1) {
        QTimer::singleShot(0, this, [this] {
            if (viewport_)
                viewport_->scrollTo(viewport_->maxScrollOffset(), EditorIntervals::scrollAnimationMs);
        });
    }
}

QCoro::Task<> EditorBodyTabLogic::reloadChapter(bool isSync) {
    if (!chapter_)
        co_return;
    auto task = updateEditChapterInfo(QString(chapter_->id), false, isSync);
    co_await std::move(task);
}

void EditorBodyTabLogic::applyChapter(const ChapterPtr& chapter) {
    chapter_ = chapter;
    if (!chapter) {
        emptyFields();
    } else {
        takeBase(*chapter);
        titleController_->setText(chapter->title);
        setContent(chapter->content, std::nullopt);
    }
    lastTextLength_ = int(contentController_->text().size());
    Q_EMIT changed({});
}

void EditorBodyTabLogic::emptyFields() {
    baseTitle_.clear();
    baseContent_.clear();
    baseUpdatedAt_ = 0;
    titleController_->setText({});
    setContent(isFormatIntent() ? kIndent : QString(), std::nullopt);
}

void EditorBodyTabLogic::setContent(const QString& text, std::optional<int> caret) {
    TextEditingValue value{text, TextSelection{}, TextRange::empty()};
    if (caret)
        value.selection = TextSelection::collapsed(*caret);
    contentController_->setValue(value);
}

void EditorBodyTabLogic::takeBase(const ChapterEntity& stored) {
    baseTitle_ = stored.title;
    baseContent_ = stored.content;
    baseUpdatedAt_ = stored.updatedAt;
}

bool EditorBodyTabLogic::hasUnsavedTyping() const {
    return titleController_->text() != baseTitle_ || contentController_->text() != baseContent_;
}

void EditorBodyTabLogic::onContentChanged() {
    const QString& text = contentController_->text();
    const bool textChanged = !chapter_ || text != chapter_->content;
    // Layer changes notify too; only a caret move without an edit picks the current hit (an edit
    // leaves none current until the caret moves again). The edit's caret is taken first: the
    // layers it changes notify from inside this call, and must not count it as a move.
    const TextSelection selection = contentController_->selection();
    const bool caretMoved = !textChanged && !(selection == lastContentSelection_);
    lastContentSelection_ = selection;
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
        if (auto* top = findController<EditorTopBarLogic>())
            top->refresh();
    }
    if (caretMoved) {
        if (auto* sensitive = findController<EditorSensitiveLogic>(tag_))
            sensitive->onCursorChangedUpdateIndex(contentController_);
        if (auto* search = findController<EditorSearchBoxLogic>())
            search->onCursorChangedUpdateIndex(selection);
    }
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->refreshSoon();
}

qint64 EditorBodyTabLogic::countWords(const QString& text) {
    // After a keystroke only the stretch it changed is counted again.
    const QString& counted = counted_.text;
    if (counted.isNull() || counted.isEmpty() || text.isEmpty()) {
        counted_ = {text, StringUtil::getTextContentCount(text)};
        return counted_.count;
    }
    const auto [prefix, suffix] = EditorTextSpan::change(counted, text);
    const qint64 removed =
        StringUtil::getTextContentCount(QStringView(counted).mid(prefix, counted.size() - prefix - suffix));
    const qint64 added =
        StringUtil::getTextContentCount(QStringView(text).mid(prefix, text.size() - prefix - suffix));
    counted_ = {text, counted_.count - removed + added};
    return counted_.count;
}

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

void EditorBodyTabLogic::contentWillChange(const TextEditingValue& oldValue, const TextEditingValue& newValue,
                                           bool isInputMethodCommit) {
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->onContentWillChanged(oldValue.text, newValue.text, isInputMethodCommit);
    undoList_.push(oldValue);
    if (auto* top = findController<EditorTopBarLogic>())
        top->refresh();
}

void EditorBodyTabLogic::contentDidChangeByUser() {
    QPointer<EditorBodyTabLogic> self(this);
    // After the frame: later edits of the same frame find no growth and leave the text alone.
    QTimer::singleShot(0, this, [this] {
        formatInputChar();
        lastTextLength_ = int(contentController_->text().size());
    });
    QTimer::singleShot(EditorIntervals::caretCheckMs, this, &EditorBodyTabLogic::adjustCursorLocation);
    if (chapter_)
        fireAndForget(trySaveChapterHistory(), QStringLiteral("first history snapshot"));
}

bool EditorBodyTabLogic::isCanUndo() const {
    return chapter_ && !undoList_.isEmpty();
}

bool EditorBodyTabLogic::isCanCancelUndo() const {
    return chapter_ && !redoList_.isEmpty();
}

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

void EditorBodyTabLogic::formatInputChar() {
    const QString text = contentController_->text();
    const int n = int(text.size());
    const int b = contentController_->selection().baseOffset;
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
        next = text.left(b - 1) + (after == u'”' ? QStringLiteral("“") : QStringLiteral("“”")) + text.mid(b);
    } else if (const QChar closer = closerOf(typed); !closer.isNull() && after != closer) {
        next = text.left(b) + closer + text.mid(b);
    } else {
        return;
    }
    setContent(next, caret <= next.size() ? std::optional<int>(caret) : std::nullopt);
}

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
    const auto box = viewport_->contentRangeRect(s - 1, s);
    if (!box)
        return;
    const double offset = viewport_->scrollOffset();
    const double y = box->bottom() + titleHeight - offset;
    const double limit = viewHeight_ - (20 + viewHeight_ * c->bottomMarginPercent() / 100.0);
    if (y > limit) {
        const double target = std::clamp(offset + y - limit, 0.0, viewport_->maxScrollOffset());
        viewport_->scrollTo(target, EditorIntervals::scrollAnimationMs);
    }
}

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
    if (auto* bottom = findController<EditorBottomBarLogic>())
        bottom->addTypedCount(text.size());
}

void EditorBodyTabLogic::formatChapter() {
    auto* c = config();
    if (!chapter_ || !c)
        return;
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
    const auto box = viewport_ ? viewport_->contentRangeRect(range->start, range->end) : std::nullopt;
    if (!box)
        return;
    const double top = box->top() + titleHeight;
    const double bottom = box->bottom() + titleHeight;
    const double offset = viewport_->scrollOffset();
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
    if (contentController_->isSelectionWithinTextBounds(selection) && selection.start() >= 0)
        contentController_->setSelection(selection);
    else
        LogUtil::d(QStringLiteral("光标操作失败，无效范围 selection:%1,%2")
                       .arg(selection.baseOffset)
                       .arg(selection.extentOffset));
}

namespace {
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
    if (!current.text.contains(search))
        return;
    undoList_.push(current);
    QString next = current.text;
    next.replace(search, replacement);
    setContent(next, std::nullopt);
    onSearchStatusChanged(true, {}, -1);
}

void EditorBodyTabLogic::replaceMultiText(const QList<TextRange>& ranges, const QStringList& texts) {
    const TextEditingValue original = contentController_->value();
    const int length = int(original.text.size());
    struct Done {
        TextRange range;
        int delta;
    };
    QList<Done> done;
    QString next = original.text;
    const qsizetype count = std::min(ranges.size(), texts.size());
    for (qsizetype i = 0; i < count; ++i) {
        const TextRange r = ranges[i];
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
    QPointer<EditorBodyTabLogic> self(this);
    TimingUtil::throttle({this, QStringLiteral("saveChapter")}, [self] {
        if (self)
            fireAndForget(self->saveChapter(), QStringLiteral("save chapter"));
    });
}

void EditorBodyTabLogic::flushSave() {
    TimingUtil::flush({this, QStringLiteral("saveChapter")});
}

QCoro::Task<> EditorBodyTabLogic::savePending() {
    const TimingUtil::Key key{this, QStringLiteral("saveChapter")};
    if (!TimingUtil::hasPending(key))
        co_return;
    TimingUtil::cancel(key);
    auto save = saveChapter();
    co_await std::move(save);
}

QCoro::Task<> EditorBodyTabLogic::saveChapter() {
    if (!chapter_)
        co_return;
    LogUtil::d(QStringLiteral("保存章节内容"));
    QPointer<EditorBodyTabLogic> self(this);
    ChapterEntity copy = *chapter_;
    // Saves of a pane reach the worker in the order they start, so the row holds what the pane
    // last stored or what one of its saves still on the way writes. The transaction is posted
    // before the first suspension: a save started by a closing pane is written even when the pane
    // is gone by the time it completes.
    struct Texts {
        QString title;
        QString content;
    };
    QList<Texts> expected;
    for (const PendingSave& s : std::as_const(inFlight_))
        if (s.chapterId == copy.id)
            expected.append(Texts{s.title, s.content});
    expected.append(Texts{baseTitle_, baseContent_});
    const quint64 serial = ++saveSerial_;
    inFlight_.append(PendingSave{serial, copy.id, copy.title, copy.content});
    QPointer<BookEditorLogic> editor(findController<BookEditorLogic>());
    const QString bookId = editor ? QString(editor->book().id) : QString();
    const bool recordRecent = editor && editor->book().recentChapterId != copy.id;

    auto outcome = std::make_shared<SaveOutcome>();
    TBBase::TransactionAction action = [copy, expected, bookId, recordRecent,
                                        outcome](SqlExecutor& ex) mutable {
        TBChapter chapters;
        ChapterPtr stored = chapters.findChapter(ex, copy.id);
        if (!stored) {
            outcome->missing = true;
            return;
        }
        // A pull (or another writer) replaced the text this pane started from: never write over it.
        const bool ours = std::any_of(expected.begin(), expected.end(), [&](const Texts& t) {
            return stored->title == t.title && stored->content == t.content;
        });
        if (!ours) {
            outcome->newer = stored;
            return;
        }
        outcome->saved = chapters.updateChapterText(ex, copy);
        outcome->dirty = copy.dirty;
        outcome->updatedAt = copy.updatedAt;
        if (recordRecent)
            TBBook().updateBookRecentChapterId(ex, bookId, copy.id);
    };
    auto failure = std::make_shared<QString>();
    bool committed = false;
    try {
        auto transaction = TBTransaction::run(std::move(action), failure);
        committed = co_await std::move(transaction);
    } catch (const std::exception& e) {
        // The database could not even be opened.
        *failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    inFlight_.removeIf([serial](const PendingSave& s) { return s.serial == serial; });
    if (committed && outcome->saved) {
        // The catalogue shows what is stored, also when the pane has moved on meanwhile.
        if (editor) {
            if (recordRecent)
                editor->setRecentChapterId(copy.id);
            ChapterEntity saved = copy;
            saved.dirty = outcome->dirty;
            saved.updatedAt = outcome->updatedAt;
            editor->updateExistsChapter(saved);
        }
    }
    if (!chapter_ || chapter_->id != copy.id)
        co_return;
    if (!committed) {
        // The author may have let that text go meanwhile (exported or discarded).
        if (!hasUnsavedText())
            co_return;
        setSaveFailure(failureNotice(*failure));
        retryDelayMs_ = retryDelayMs_ == 0 ? EditorIntervals::saveRetryMs
                                           : std::min(retryDelayMs_ * 2, EditorIntervals::saveRetryMaxMs);
        retryTimer_->start(retryDelayMs_);
        co_return;
    }
    if (outcome->newer) {
        try {
            auto keep = keepConflictingText(copy.id, outcome->newer);
            co_await std::move(keep);
        } catch (const std::exception& e) {
            LogUtil::e(QStringLiteral("保存冲突内容失败: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Saves come back in the order they started; should an older one come back late, the base
    // already holds newer texts.
    if (serial < baseSerial_)
        co_return;
    baseSerial_ = serial;
    // Stored, unchanged, or the chapter is gone: nothing of this text is left to store here.
    baseTitle_ = copy.title;
    baseContent_ = copy.content;
    if (outcome->saved) {
        chapter_->dirty = outcome->dirty;
        chapter_->updatedAt = outcome->updatedAt;
        baseUpdatedAt_ = outcome->updatedAt;
    }
    retryDelayMs_ = 0;
    retryTimer_->stop();
    if (!hasUnsavedText() || !saveFailure_.isEmpty())
        setSaveFailure({});
}

bool EditorBodyTabLogic::changedByOtherPane(const ChapterEntity& stored) const {
    const QString otherTag = tag_ == EditorBodyTabManagerLogic::leftTag ? EditorBodyTabManagerLogic::rightTag
                                                                        : EditorBodyTabManagerLogic::leftTag;
    const auto* other = findController<EditorBodyTabLogic>(otherTag);
    if (!other || other == this || !other->chapter_ || other->chapter_->id != stored.id)
        return false;
    const auto wrote = [&](const QString& title, const QString& content) {
        return title == stored.title && content == stored.content;
    };
    return wrote(other->baseTitle_, other->baseContent_) ||
           wrote(other->chapter_->title, other->chapter_->content);
}

bool EditorBodyTabLogic::hasUnsavedText() const {
    return chapter_ &&
           (chapter_->title != baseTitle_ || chapter_->content != baseContent_ || isOlderSaveOnItsWay());
}

bool EditorBodyTabLogic::isOlderSaveOnItsWay() const {
    // Typed and erased again while the typed text was being written: what is stored now is the
    // shown text, but that save still lands on top of it.
    return std::any_of(inFlight_.cbegin(), inFlight_.cend(), [this](const PendingSave& s) {
        return s.chapterId == chapter_->id && (s.title != chapter_->title || s.content != chapter_->content);
    });
}

void EditorBodyTabLogic::setSaveFailure(const QString& notice) {
    if (saveFailure_ == notice)
        return;
    saveFailure_ = notice;
    Q_EMIT saveFailureChanged();
    Q_EMIT changed({});
}

void EditorBodyTabLogic::retrySave() {
    if (hasUnsavedText())
        fireAndForget(saveChapter(), QStringLiteral("retry chapter save"));
}

QCoro::Task<bool> EditorBodyTabLogic::storeBeforeLeaving() {
    QPointer<EditorBodyTabLogic> self(this);
    while (hasUnsavedText()) {
        TimingUtil::cancel({this, QStringLiteral("saveChapter")});
        auto save = saveChapter();
        co_await std::move(save);
        if (!self)
            co_return false;
        if (!hasUnsavedText())
            break;
        if (saveFailure_.isEmpty())
            continue; // typed while the save ran: store that too
        UnsavedPrompt prompt;
        prompt.reason = saveFailure_;
        prompt.title = chapter_->title;
        prompt.content = chapter_->content;
        auto ask = EditorPrompts::askUnsaved(presenter_, std::move(prompt));
        const UnsavedChoice choice = co_await std::move(ask);
        if (!self || choice == UnsavedChoice::keepEditing)
            co_return false;
        LogUtil::w(choice == UnsavedChoice::exported ? QStringLiteral("未保存的章节内容已导出到文件")
                                                     : QStringLiteral("作者放弃了未保存的章节内容"));
        // The author chose: the pane no longer holds that text as unsaved.
        if (chapter_) {
            baseTitle_ = chapter_->title;
            baseContent_ = chapter_->content;
        }
        retryDelayMs_ = 0;
        retryTimer_->stop();
        setSaveFailure({});
        break;
    }
    // A trailing save still in the throttle could only write the same texts again, or, once the
    // pane shows another chapter, that one's unchanged copy.
    TimingUtil::cancel({this, QStringLiteral("saveChapter")});
    co_return true;
}

QCoro::Task<> EditorBodyTabLogic::keepConflictingText(QString chapterId, ChapterPtr stored) {
    QPointer<EditorBodyTabLogic> self(this);
    // The author's text goes into the history, the pane shows the stored one.
    HistoryEntity snapshot;
    snapshot.chapterId = chapterId;
    snapshot.title = titleController_->text();
    snapshot.content = contentController_->text();
    snapshot.wordCount = StringUtil::getTextContentCount(snapshot.content);
    auto keep = TBChapterHistory().createHistory(snapshot);
    co_await std::move(keep);
    if (!self || !chapter_ || chapter_->id != chapterId)
        co_return;
    TimingUtil::cancel({this, QStringLiteral("saveChapter")});
    undoList_.push(contentController_->value());
    chapter_ = stored;
    takeBase(*stored);
    titleController_->setText(stored->title);
    const int offset = contentController_->selection().baseOffset;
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

QCoro::Task<> EditorBodyTabLogic::trySaveChapterHistory() {
    if (!chapter_)
        co_return;
    // Asked once per chapter and database: snapshots are only added, and trimming keeps the newest.
    const QStringList known{chapter_->id, WriterDB::instance().currentPath()};
    if (historyKnown_ == known)
        co_return;
    QPointer<EditorBodyTabLogic> self(this);
    auto read = TBChapterHistory().hasHistoryByChapterId(chapter_->id);
    const bool exists = co_await std::move(read);
    if (!self)
        co_return;
    if (exists)
        historyKnown_ = known;
    if (exists || !historyTimer_->isActive())
        co_return;
    auto step = autoSaveChapterHistory();
    co_await std::move(step);
}

QCoro::Task<> EditorBodyTabLogic::autoSaveChapterHistory() {
    if (!chapter_ || chapter_->wordCount == 0)
        co_return;
    QPointer<EditorBodyTabLogic> self(this);
    const QStringList known{chapter_->id, WriterDB::instance().currentPath()};
    // One snapshot of a chapter at a time: a second one started meanwhile would find the same
    // latest snapshot and store the same text again (quick edits before the first one is stored).
    if (snapshotWriting_ == known)
        co_return;
    snapshotWriting_ = known;
    const auto written = qScopeGuard([self, known] {
        if (self && self->snapshotWriting_ == known)
            self->snapshotWriting_.clear();
    });
    auto keep = ChapterHistoryVersions::keepLocal(*chapter_);
    const bool stored = co_await std::move(keep);
    if (stored && self)
        historyKnown_ = known;
}

bool EditorBodyTabLogic::isHistoryTimerActive() const {
    return historyTimer_->isActive();
}

void EditorBodyTabLogic::restartHistoryTimer() {
    historyTimer_->start(EditorIntervals::historyMs);
}

void EditorBodyTabLogic::refreshBars() {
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
    if (manager && manager->isDoubleTab())
        manager->switchTab(tag_);
}

void EditorBodyTabLogic::setTitleFocused(bool focused) {
    titleFocused_ = focused;
    if (focused)
        switchCurrentTab();
}

void EditorBodyTabLogic::setContentFocused(bool focused) {
    contentFocused_ = focused;
    if (focused)
        switchCurrentTab();
}

void EditorBodyTabLogic::setViewSize(double textWidth, double viewHeight) {
    viewWidth_ = textWidth;
    viewHeight_ = viewHeight;
}
