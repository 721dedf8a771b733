#pragma once

#include "data/local/database.h"
#include "data/local/db_worker.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the holder of the writing files needs to know of the account session.
struct WriterLoginState {
    bool isLogin = false;
    // The id of the held user record, if one is held (also while logging out).
    std::optional<qint64> userId;
};

// Holds the writing database files: "writer_database_0.db" while nobody is logged in and
// "writer_database_<user id>.db" for the logged-in user, both in "quill_db" under the
// application-support folder. Files open on demand with schema version 3; a new file gets the
// eight tables and their indexes, an older one is upgraded. Called on the UI thread.
class WriterDB {
public:
    static constexpr int version = 3;

    static WriterDB& instance();

    // The account session installs its login state here; until it does, nobody is logged in.
    static void setLoginStateProvider(std::function<WriterLoginState()> provider);
    static WriterLoginState loginState();

    // The user's file when logged in, else the offline file.
    QCoro::Task<Database> db();
    QCoro::Task<Database> offlineDB();
    // Fails (logged) when no user with an id is held.
    QCoro::Task<Database> onlineDB();
    // Deletes the offline file with its -wal and -shm companions, closing its connection first.
    QCoro::Task<> dropOfflineDB();

    // Opens any file with this schema (tools and tests; the program uses the getters above).
    static QCoro::Task<Database> openFile(QString path);

    // The file `db` stands for at this moment; throws when logged in without a user id.
    QString currentPath() const;
    static QString folderPath();
    static QString pathForUser(qint64 userId);
    static QString offlinePath() { return pathForUser(0); }

    // Worker thread: the open connection of a writing file, opened (and brought to the schema)
    // when needed.
    static std::shared_ptr<DbConnection> acquireOnWorker(const QString& path);
    static DbOpenOptions openOptions();

    // Schema steps, worker thread.
    static void onCreateTable(SqlExecutor& ex);
    static void onUpgradeTable(SqlExecutor& ex, int oldVersion);
    static void createIndex(SqlExecutor& ex);
    static void optimizeIndex(SqlExecutor& ex);
    static void fixVolumeTableOfSort(SqlExecutor& ex);
    // On every open: the chapter-order indexes, made in one transaction when one is missing.
    static void ensureChapterOrderIndexes(SqlExecutor& ex);
    // On every open: a NULL in a column the reads compare (written by another tool or an older
    // file) gets the value the row is read as (a live chapter of no volume on the root shelf,
    // neither trashed nor dirty): `deletedAt = 0`, `groupId = ''` and the like never match a
    // NULL, so the row would be lost from the shelf, the trash, the catalogue and the sync alike.
    static void fillMissingStates(SqlExecutor& ex);
    static void onOpenFile(SqlExecutor& ex);
    // Runs an index text: split at ";", blank pieces skipped, each piece with ";" appended.
    static void runIndexSQL(SqlExecutor& ex, const QString& text);

private:
    WriterDB() = default;
    static QCoro::Task<Database> open(QString path);

    QString heldOnlinePath_;
};
