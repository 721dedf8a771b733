#pragma once

#include "entity/chapter_entity.h"
#include "event/event_bus.h"
#include "logic/base_logic.h"
#include "widget/text_editor_controller/text_undo_stack.h"

#include <QDeadlineTimer>
#include <QList>
#include <QRectF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class ChapterSaveQueue;
class ChapterSnapshotKeeper;
class EditorPresenter;
class PaintFollowUp;
class QTimer;
class RichTextEditingController;
struct EditorTextStyle;
struct RichTextAnnotation;

// What a pane controller needs of its view: focus, where text lies on the page, scrolling. The
// view installs itself while it lives; without a view these do nothing.
class PaneViewport {
public:
    virtual ~PaneViewport() = default;
    virtual void requestContentFocus() = 0;
    // The box of the lines that hold the content's characters start..end in the content's own
    // layout, or none. Its top and bottom are what the pane needs of it.
    virtual std::optional<QRectF> contentRangeRect(int start, int end) = 0;
    virtual double scrollOffset() const = 0;
    virtual double maxScrollOffset() const = 0;
    virtual void scrollTo(double offset, int animationMs) = 0;
};

// One editor pane (tag "1" left, "2" right): the open chapter, the title and content models, the
// undo and redo stacks. Its saves go through its ChapterSaveQueue, its history snapshots through
// its ChapterSnapshotKeeper.
class EditorBodyTabLogic : public BaseLogic {
    Q_OBJECT
public:
    static constexpr int titleHeight = 60;
    static constexpr int maxTitleLength = 40;
    static constexpr int maxHistoryCount = 150;

    // `presenter` shows the pane's alerts and asks about unsaved text; it outlives the pane.
    explicit EditorBodyTabLogic(QString tag, EditorPresenter* presenter = nullptr, QObject* parent = nullptr);
    ~EditorBodyTabLogic() override;

    void onReady() override;
    void onClose() override;

    const QString& tag() const { return tag_; }
    const ChapterPtr& chapter() const { return chapter_; }
    RichTextEditingController* titleController() const { return titleController_; }
    RichTextEditingController* contentController() const { return contentController_; }
    EditorTextStyle contentStyle() const;
    EditorTextStyle titleStyle() const;

    // Opens the chapter with that id, refreshes the open one, or empties the pane (no id). A
    // missing row shows an alert and empties the pane. Pending typing is saved first.
    QCoro::Task<> updateEditChapterInfo(std::optional<QString> chapterId, bool isOpenChapter = false,
                                        bool isSync = false);
    QCoro::Task<> reloadChapter(bool isSync = false);
    // Shows a chapter read from the store: the pane's copy and both fields (program edits).
    void applyChapter(const ChapterPtr& chapter);

    // The content field's input formatter, before a user edit is applied: counts it, pushes the
    // old value on the undo list and redraws the toolbar. Program edits never come here.
    void contentWillChange(const TextEditingValue& oldValue, const TextEditingValue& newValue,
                           bool isInputMethodCommit = false);
    // The content field's change callback, after a user edit was applied.
    void contentDidChangeByUser();

    bool isCanUndo() const;
    bool isCanCancelUndo() const;
    void undo();
    void redo();
    int undoCount() const { return undoList_.size(); }
    int redoCount() const { return redoList_.size(); }
    const TextUndoStack& undoList() const { return undoList_; }

    // Typing aids after an edit: blank lines and indent after a line break, closing marks.
    void formatInputChar();
    void adjustCursorLocation();
    void insertTextAtCurrentCursor(const QString& text);
    void formatChapter();
    // Scrolls the range into view (the page's top without one) and puts the caret at its end, or
    // selects `selectionLength` units from its start.
    void scrollToTextRange(std::optional<TextRange> range, int selectionLength = 0);
    // Replacements; each is one undo step. A range outside the text changes nothing.
    void replaceText(TextRange range, const QString& text);
    void replaceAllSearchResult(const QString& search, const QString& replacement);
    // The ranges all denote the content as it is when the call begins; a range outside it or
    // overlapping one already replaced is left out.
    void replaceMultiText(const QList<TextRange>& ranges, const QStringList& texts);
    // Hands the find box's hits to the content's search layer.
    void onSearchStatusChanged(bool enabled, const QList<RichTextAnnotation>& hits, int currentIndex);
    int lastTextLength() const { return lastTextLength_; }
    void setLastTextLength(int length) { lastTextLength_ = length; }

    // The pane's saves and snapshots (ChapterSaveQueue, ChapterSnapshotKeeper).
    // The save of the open chapter, through the pane's 500 ms throttle.
    void scheduleSave();
    // Runs a pending trailing save now.
    void flushSave();
    // A save that waits in the throttle, run now and awaited (the window is about to close).
    QCoro::Task<> savePending();
    QCoro::Task<> saveChapter();

    // True while the pane holds text of its chapter that is not known to be stored, also while an
    // older save is still on its way to overwrite it.
    bool hasUnsavedText() const;
    // The notice while a save failed and the text is still unsaved ("保存失败：…"), else empty.
    // Failed saves are retried with a growing pause until one succeeds.
    const QString& saveFailure() const;
    // Before the pane leaves its chapter (another chapter, closing the pane, the page or the
    // window): stores what is unsaved; when that fails, asks the author. False: stay where it is.
    QCoro::Task<bool> storeBeforeLeaving();

    QCoro::Task<> trySaveChapterHistory();
    QCoro::Task<> autoSaveChapterHistory();
    bool isHistoryTimerActive() const;

    // Re-matches the sensitive words of both fields with the configuration of this moment.
    void detectAllSensitive();
    void switchCurrentTab();
    void setTitleFocused(bool focused);
    void setContentFocused(bool focused);
    bool hasTitleFocus() const { return titleFocused_; }
    bool hasContentFocus() const { return contentFocused_; }

    // Written by the view on every layout: the text column's width and the view's height.
    void setViewSize(double textWidth, double viewHeight);
    double viewWidth() const { return viewWidth_; }
    double viewHeight() const { return viewHeight_; }
    void setViewport(PaneViewport* viewport) { viewport_ = viewport; }

Q_SIGNALS:
    // The view moves the keyboard focus into the content field.
    void contentFocusRequested();
    void saveFailureChanged();

private:
    void onContentChanged();
    void onTitleChanged();
    // The characters the word count counts in `text`, the content the pane shows now.
    qint64 countWords(const QString& text);
    // The chapter with that id read from the store, or an alert and null when it is missing.
    QCoro::Task<ChapterPtr> readChapter(QString chapterId);
    // The row read is the chapter shown, with the same texts: takes its other columns only.
    void takeOtherColumns(const ChapterPtr& next);
    // Shows the chapter read (or none), unless typing meanwhile must win over its texts.
    void showChapter(const ChapterPtr& next, bool typedMeanwhile, bool isSync);
    void scrollToEndSoon();
    void emptyFields();
    void setContent(const QString& text, std::optional<int> caret);
    void refreshBars();
    // Refreshes the top bar when the undo or redo button would change since the pane last told it.
    void refreshUndoButtons();
    bool hasUnsavedTyping() const;
    // The other pane shows this chapter and wrote that text.
    bool changedByOtherPane(const ChapterEntity& stored) const;
    QCoro::Task<> keepConflictingText(QString chapterId, ChapterPtr stored);

    QString tag_;
    EditorPresenter* presenter_;
    ChapterPtr chapter_;
    RichTextEditingController* titleController_;
    RichTextEditingController* contentController_;
    ChapterSaveQueue* saves_;
    ChapterSnapshotKeeper* snapshots_;
    TextUndoStack undoList_;
    TextUndoStack redoList_;
    int lastTextLength_ = 0;
    // The selections last seen: only a caret move alone makes a hit current.
    TextSelection lastContentSelection_;
    TextSelection lastTitleSelection_;
    bool titleFocused_ = false;
    bool contentFocused_ = false;
    double viewWidth_ = 0;
    double viewHeight_ = 0;
    PaneViewport* viewport_ = nullptr;
    EventBus::Subscription deleteSubscription_;
    EventBus::Subscription syncSubscription_;
    // Counts the edits taken into the chapter: what changed while the pane awaited something.
    quint64 editSerial_ = 0;
    // Whether undo and redo were possible when the pane last refreshed the top bar: every edit
    // reaches onContentChanged, and a keystroke in a chapter that has an undo step already
    // leaves the bar as it is.
    std::pair<bool, bool> shownUndo_{false, false};
    // The typing aid after the frame of a user edit, and the caret checks due after each edit
    // (the timer runs for the first; the others wait in order).
    PaintFollowUp* afterEdit_;
    QTimer* caretCheck_;
    QList<QDeadlineTimer> caretChecksDue_;
    // The content last counted and its count.
    struct Counted {
        QString text;
        qint64 count = 0;
    };
    Counted counted_;
};
