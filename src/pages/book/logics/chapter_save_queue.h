#pragma once

#include "entity/chapter_entity.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

class PaintFollowUp;
class EditorPresenter;
class QTimer;

// The saving of the chapter an editor pane shows: the 500 ms throttle, the saves still on their
// way with their serials, the stored texts a save may write over (the base), the retries of a
// failed save and the wait before the pane lets go of its chapter. The pane keeps the chapter and
// its fields; the queue reads the chapter through `Pane` every time it needs it, since the pane
// may have moved on while a save was on its way.
class ChapterSaveQueue : public QObject {
    Q_OBJECT
public:
    struct Pane {
        // The chapter the pane shows now, null while it is empty.
        std::function<ChapterPtr()> chapter;
        // A save found a newer text stored over the pane's base (a pull, the other pane): the pane
        // keeps its own text in the history and shows `stored`.
        std::function<QCoro::Task<>(QString chapterId, ChapterPtr stored)> keepConflictingText;
    };

    // `presenter` asks the author about text that cannot be stored; it outlives the queue.
    ChapterSaveQueue(Pane pane, EditorPresenter* presenter, QObject* parent = nullptr);
    ~ChapterSaveQueue() override;

    // The save of the shown chapter, through the 500 ms throttle (leading and trailing).
    void schedule();
    // Runs a pending save now.
    void flush();
    // Drops a pending save.
    void cancelPending();
    bool hasPending() const;
    // A save that waits in the throttle, run now and awaited (the window is about to close).
    QCoro::Task<> savePending();
    // Stores the shown chapter's texts now. Saves reach the database worker in the order they
    // start; the transaction is posted before the first suspension.
    QCoro::Task<> save();

    // True while the shown chapter holds text that is not known to be stored, also while an older
    // save is still on its way to overwrite it.
    bool hasUnsavedText() const;
    // The fields hold other texts than the base (typed since the last load or save).
    bool differsFromBase(const QString& title, const QString& content) const;
    // The stored texts are those this queue last loaded or stored.
    bool isBase(const ChapterEntity& stored) const;
    // The pane loaded the chapter's row: its texts become the base. Empty for an empty pane.
    void takeBase(const ChapterEntity& stored);
    void clearBase();

    // The notice while a save failed and the text is still unsaved ("保存失败：…"), else empty.
    // Failed saves are retried with a growing pause until one succeeds.
    const QString& failure() const { return failure_; }
    // The pane shows another chapter: whatever failed to store belonged to the one it left.
    void forgetFailure();
    // The pane closes: text not known to be stored (pending typing, a save on its way, a failed
    // one) is stored once more, with retries that outlive the queue until the database takes it.
    void stop();

    // Before the pane leaves its chapter: stores what is unsaved, waiting for the saves on their
    // way; when that fails, asks the author. False: the pane stays where it is.
    QCoro::Task<bool> storeBeforeLeaving();

Q_SIGNALS:
    void failureChanged();

private:
    // A save of other texts than the shown ones is still on its way to the chapter's row.
    bool isOlderSaveOnItsWay(const ChapterEntity& shown) const;
    // The texts a save of the chapter may write over: those of the saves on their way, the base.
    QList<std::pair<QString, QString>> expectedTexts(const QString& chapterId) const;
    static QCoro::Task<> storeTextOfClosedPane(ChapterEntity text,
                                               QList<std::pair<QString, QString>> expected);
    void setFailure(const QString& notice);
    void retry();
    void scheduleRetry(const QString& dbError);
    void resetRetries();

    Pane pane_;
    EditorPresenter* presenter_;
    // The stored texts the pane last loaded or saved: a save writes only over those, or over the
    // texts of its own saves still on their way.
    QString baseTitle_;
    QString baseContent_;
    // The saves still on their way, oldest first. Each writes a copy taken when it started and the
    // worker runs them in that order, so the newest text is the last one written; until then the
    // row may still change under the pane.
    struct Pending {
        quint64 serial = 0;
        QString chapterId;
        QString title;
        QString content;
    };
    QList<Pending> inFlight_;
    quint64 saveSerial_ = 0;
    // The save whose texts the base holds: an older one coming back never moves the base back.
    quint64 baseSerial_ = 0;
    QString failure_;
    QTimer* retryTimer_;
    int retryDelayMs_ = 0;
    bool stopped_ = false;
    PaintFollowUp* saveAfterPaint_;
};
