#pragma once

#include "data/local/writer_db.h"
#include "entity/chapter_entity.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;

// The history snapshots of the chapter an editor pane shows: one each history step while the pane
// shows a chapter, one at once on the first edit of a chapter that has none yet, and never two of
// one chapter on their way at the same time. The pane keeps the chapter; `chapter` reads the one
// it shows now (null while it is empty).
class ChapterSnapshotKeeper : public QObject {
    Q_OBJECT
public:
    explicit ChapterSnapshotKeeper(std::function<ChapterPtr()> chapter, QObject* parent = nullptr);
    ~ChapterSnapshotKeeper() override;

    // After an edit: a chapter without any snapshot gets one now, while the step is running.
    // Asked once per chapter and database.
    QCoro::Task<> keepFirst();
    // Whether the shown chapter is known to hold a snapshot in the database now in use: every
    // key asks, and then needs no `keepFirst`.
    bool isFirstKept() const;
    // Stores a snapshot of the shown chapter unless it is empty, equal to its newest one, or one of
    // the same chapter is still being written.
    QCoro::Task<> keep();

    // The pane shows a chapter (again): the step starts over.
    void restartStep();
    void stop();
    bool isStepActive() const;

private:
    // A chapter in one database: the account's file while logged in, the offline one otherwise.
    struct Held {
        QString chapterId;
        WriterLoginState database;
        bool operator==(const Held& other) const {
            return chapterId == other.chapterId && database.isLogin == other.database.isLogin &&
                   database.userId == other.database.userId;
        }
    };
    static Held held(const QString& chapterId);

    std::function<ChapterPtr()> chapter_;
    QTimer* step_;
    // The chapter and database known to hold a snapshot: typing then asks no more.
    std::optional<Held> known_;
    // The chapter and database whose snapshot is being stored.
    std::optional<Held> writing_;
};
