#include "data/local/writer_db.h"

#include "base/file_util.h"
#include "base/log_util.h"
#include "data/local/schema_sql.h"
#include "data/local/sql_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QStandardPaths>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace {
std::mutex providerMutex;
std::function<WriterLoginState()> loginProvider;

const QString folderName = QStringLiteral("quill_db");

// Index names come back from the file itself; they are still quoted as identifiers.
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

WriterDB& WriterDB::instance() {
    static WriterDB holder;
    return holder;
}

void WriterDB::setLoginStateProvider(std::function<WriterLoginState()> provider) {
    std::lock_guard lock(providerMutex);
    loginProvider = std::move(provider);
}

WriterLoginState WriterDB::loginState() {
    std::function<WriterLoginState()> provider;
    {
        std::lock_guard lock(providerMutex);
        provider = loginProvider;
    }
    return provider ? provider() : WriterLoginState{};
}

QString WriterDB::folderPath() {
    // Every statement asks for the current file, and the sandbox's answer costs a folder check
    // and two path resolutions: it is kept while the application's data folder is the same. That
    // folder follows from the application's names, the test mode and two variables, which are
    // compared instead of asking for the folder itself each time.
    struct Inputs {
        QString application;
        QString organization;
        bool testMode = false;
        std::string dataHome;
        std::string home;
        // Spelled out: GCC 12 at -O3 leaves the defaulted form of a function-local class calling
        // std::string's operator== without emitting it, and the release link fails.
        bool operator==(const Inputs& o) const {
            return application == o.application && organization == o.organization && testMode == o.testMode &&
                   dataHome.compare(o.dataHome) == 0 && home.compare(o.home) == 0;
        }
    };
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    const Inputs now{QCoreApplication::applicationName(), QCoreApplication::organizationName(),
                     QStandardPaths::isTestModeEnabled(), variable("XDG_DATA_HOME"), variable("HOME")};
    static std::mutex mutex;
    static std::optional<Inputs> keptFor;
    static QString kept;
    std::lock_guard lock(mutex);
    if (keptFor != now) {
        kept = FileUtil::getAbsolutePathFromSandBox(folderName).path;
        keptFor = now;
    }
    return kept;
}

QString WriterDB::pathForUser(qint64 userId) {
    return folderPath() + QStringLiteral("/writer_database_") + QString::number(userId) +
           QStringLiteral(".db");
}

QString WriterDB::currentPath() const {
    const WriterLoginState state = loginState();
    if (!state.isLogin)
        return offlinePath();
    if (!state.userId) {
        LogUtil::e(QStringLiteral("在线数据库初始化异常，用户未登录"));
        throw SqlError(QStringLiteral("在线数据库初始化异常，用户未登录"));
    }
    return pathForUser(*state.userId);
}

DbOpenOptions WriterDB::openOptions() {
    DbOpenOptions options;
    options.version = version;
    options.onCreate = &WriterDB::onCreateTable;
    options.onUpgrade = &WriterDB::onUpgradeTable;
    options.onOpen = &WriterDB::onOpenFile;
    return options;
}

std::shared_ptr<DbConnection> WriterDB::acquireOnWorker(const QString& path) {
    FileUtil::makePrivateFolder(QFileInfo(path).absolutePath());
    static const DbOpenOptions options = openOptions();
    return DbWorker::instance().acquire(path, options);
}

QCoro::Task<Database> WriterDB::open(QString path) {
    auto task = DbWorker::run([path] { return Database(acquireOnWorker(path)); });
    co_return co_await std::move(task);
}

QCoro::Task<Database> WriterDB::openFile(QString path) {
    return open(std::move(path));
}

QCoro::Task<Database> WriterDB::db() {
    if (loginState().isLogin)
        return onlineDB();
    return offlineDB();
}

QCoro::Task<Database> WriterDB::offlineDB() {
    return open(offlinePath());
}

QCoro::Task<Database> WriterDB::onlineDB() {
    const WriterLoginState state = loginState();
    if (!state.isLogin || !state.userId) {
        LogUtil::e(QStringLiteral("在线数据库初始化异常，用户未登录"));
        throw SqlError(QStringLiteral("在线数据库初始化异常，用户未登录"));
    }
    const QString path = pathForUser(*state.userId);
    // Another user's file is not used again once a different user is logged in: let it go.
    const QString previous = heldOnlinePath_;
    heldOnlinePath_ = path;
    if (!previous.isEmpty() && previous != path) {
        auto closing = DbWorker::run([previous] { DbWorker::instance().closePath(previous); });
        co_await std::move(closing);
    }
    auto opening = open(path);
    co_return co_await std::move(opening);
}

QCoro::Task<> WriterDB::dropOfflineDB() {
    const QString path = offlinePath();
    auto task = DbWorker::run([path] {
        DbWorker::instance().closePath(path);
        if (!QFile::exists(path)) {
            LogUtil::d(QStringLiteral("要删除离线数据库不存在 ") + path);
            return;
        }
        bool removed = QFile::remove(path);
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString companion = path + QLatin1String(suffix);
            if (QFile::exists(companion))
                removed = QFile::remove(companion) && removed;
        }
        if (!removed)
            throw SqlError(QStringLiteral("cannot delete ") + path);
        LogUtil::d(QStringLiteral("删除离线数据库 ") + path);
    });
    co_await std::move(task);
}

void WriterDB::onCreateTable(SqlExecutor& ex) {
    // The whole open runs in one transaction, so the tables are committed as one unit.
    for (const QString& sql :
         {schema_sql::groupTable, schema_sql::bookTable, schema_sql::volumeTable,
          schema_sql::chapterTable(QStringLiteral("book_chapter")), schema_sql::historyTable,
          schema_sql::chapterTable(QStringLiteral("book_chapter_conflict")), schema_sql::statisticTable,
          schema_sql::syncTable})
        ex.exec(sql);
    LogUtil::d(QStringLiteral("创建写作数据表"));
    createIndex(ex);
    LogUtil::d(QStringLiteral("创建写作数据表中的索引"));
}

void WriterDB::onUpgradeTable(SqlExecutor& ex, int oldVersion) {
    LogUtil::d(QStringLiteral("更新写作数据表"));
    if (oldVersion < 2)
        optimizeIndex(ex);
    if (oldVersion < 3)
        fixVolumeTableOfSort(ex);
}

void WriterDB::runIndexSQL(SqlExecutor& ex, const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        const QString statement = piece.trimmed();
        if (statement.isEmpty())
            continue;
        ex.exec(statement + QLatin1Char(';'));
    }
}

void WriterDB::createIndex(SqlExecutor& ex) {
    for (const QString* text :
         {&schema_sql::bookIndexes, &schema_sql::chapterIndexes, &schema_sql::historyIndexes,
          &schema_sql::groupIndexes, &schema_sql::statisticIndexes, &schema_sql::syncIndexes,
          &schema_sql::volumeIndexes})
        runIndexSQL(ex, *text);
}

void WriterDB::optimizeIndex(SqlExecutor& ex) {
    QStringList names;
    {
        QSqlQuery q = ex.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%';"));
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString& name : names)
        ex.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quoteIdentifier(name) + QLatin1Char(';'));
    createIndex(ex);
    LogUtil::i(QStringLiteral("数据库所有索引已更新"));
}

void WriterDB::onOpenFile(SqlExecutor& ex) {
    // A file that cannot be written keeps the indexes it has.
    if (!ex.database().isReadOnly())
        ensureChapterOrderIndexes(ex);
    fillMissingStates(ex);
}

namespace {
// A value of ours (0 or a text) as it stands in a statement.
QString sqlLiteral(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return QString::number(value.toLongLong());
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The affinity SQLite gives a column of the declared type, as the type to cast to; empty for none.
// A column of a view keeps the comparisons of its table's column (the text '0' of a TEXT column
// equals 0) only as a cast to that affinity.
QString affinityOf(const QString& declared) {
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return {};
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// For a file that cannot be written: a view of this connection in front of `table` reads each
// NULL in `defaults` as its value, and refuses every write as the file itself does.
void readNullsAsDefaults(SqlExecutor& ex, const QString& table, const QHash<QString, QVariant>& defaults) {
    const QString name = quoteIdentifier(table);
    QStringList columns;
    {
        QSqlQuery info = ex.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(name));
        while (info.next()) {
            const QString column = info.value(1).toString();
            const QString quoted = quoteIdentifier(column);
            const auto fill = defaults.constFind(column);
            if (fill == defaults.cend()) {
                columns << quoted;
                continue;
            }
            QString value = QStringLiteral("COALESCE(%1, %2)").arg(quoted, sqlLiteral(*fill));
            if (const QString affinity = affinityOf(info.value(2).toString()); !affinity.isEmpty())
                value = QStringLiteral("CAST(%1 AS %2)").arg(value, affinity);
            columns << value + QStringLiteral(" AS ") + quoted;
        }
    }
    ex.exec(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS SELECT %2 FROM main.%1")
                .arg(name, columns.join(QStringLiteral(", "))));
    for (const char* write : {"INSERT", "UPDATE", "DELETE"})
        ex.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 INSTEAD OF %2 ON %3 BEGIN "
                               "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                    .arg(quoteIdentifier(table + QLatin1Char('_') + QString::fromLatin1(write).toLower()),
                         QLatin1String(write), name));
}
} // namespace

void WriterDB::fillMissingStates(SqlExecutor& ex) {
    struct Column {
        const char* name;
        QVariant value;
    };
    struct Table {
        const char* name;
        QList<Column> columns;
    };
    const QVariant zero = 0;
    const QVariant none = QString(QLatin1String(""));
    const QList<Table> tables = {
        {"book", {{"deletedAt", zero}, {"expunged", zero}, {"groupId", none}, {"dirty", zero}}},
        {"book_volume", {{"deletedAt", zero}, {"expunged", zero}, {"dirty", zero}}},
        {"book_chapter",
         {{"deletedAt", zero},
          {"expunged", zero},
          {"type", zero},
          {"volumeId", none},
          {"conflict", zero},
          {"dirty", zero}}},
        {"book_group", {{"expunged", zero}, {"dirty", zero}}},
        {"book_statistic", {{"dirty", zero}}},
    };
    QStringList fixed;
    QStringList readAsDefaults;
    for (const Table& table : tables) {
        try {
            // Looked up first, so that a file opened read-only, as after a failed save, is not
            // written to at all when nothing needs repair.
            QStringList anyNull;
            for (const Column& c : table.columns)
                anyNull << QLatin1String(c.name) + QStringLiteral(" IS NULL");
            QSqlQuery found =
                ex.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                            .arg(QLatin1String(table.name), anyNull.join(QStringLiteral(" OR "))));
            const bool any = found.next();
            found.finish();
            if (!any)
                continue;
            bool readOnly = ex.database().isReadOnly();
            if (!readOnly) {
                try {
                    // Not through the mappers' failure rule, which would close the file being opened.
                    for (const Column& c : table.columns) {
                        const qint64 n = ex.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL")
                                                     .arg(QLatin1String(table.name), QLatin1String(c.name)),
                                                 {c.value})
                                             .numRowsAffected();
                        if (n > 0)
                            fixed << QStringLiteral("%1.%2 %3 行")
                                         .arg(QLatin1String(table.name), QLatin1String(c.name))
                                         .arg(n);
                    }
                } catch (const SqlError& e) {
                    if (!e.message().contains(QLatin1String("readonly")))
                        throw;
                    // The file cannot be written after all: SQLite learnt it only from the write.
                    LogUtil::e(QStringLiteral("补全空值失败: ") + e.message());
                    ex.database().connection()->readOnly = readOnly = true;
                }
            }
            if (readOnly) {
                QHash<QString, QVariant> defaults;
                for (const Column& c : table.columns)
                    defaults.insert(QLatin1String(c.name), c.value);
                readNullsAsDefaults(ex, QLatin1String(table.name), defaults);
                readAsDefaults << QLatin1String(table.name);
            }
        } catch (const SqlError& e) {
            // A damaged file still opens; its reads report what is wrong with it.
            LogUtil::e(QStringLiteral("补全空值失败: ") + e.message());
        }
    }
    if (!fixed.isEmpty())
        LogUtil::w(QStringLiteral("空值按默认值补全（未删除、根书架、无分卷、章节）: ") +
                   fixed.join(QStringLiteral(", ")));
    if (!readAsDefaults.isEmpty())
        LogUtil::w(QStringLiteral("数据库只读，空值读作默认值: ") +
                   readAsDefaults.join(QStringLiteral(", ")));
}

void WriterDB::ensureChapterOrderIndexes(SqlExecutor& ex) {
    QSqlQuery q =
        ex.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                               "('idx_book_chapter_bookId_sort_id', "
                               "'idx_book_chapter_volumeId_type_sort_id')"));
    const bool present = q.next() && q.value(0).toInt() == 2;
    q.finish();
    if (present)
        return;
    try {
        // Together or not at all: the book order alone leads the planner away from the volume
        // index and makes the catalogue read slower than with neither.
        DbWorker::instance().transaction(ex.database().connection(), [](SqlExecutor& txn) {
            runIndexSQL(txn, schema_sql::chapterOrderIndexes);
        });
        LogUtil::i(QStringLiteral("创建章节排序索引"));
    } catch (const SqlError& e) {
        // Only reads get slower without them; the file stays usable and the next open tries again.
        LogUtil::e(QStringLiteral("创建章节排序索引失败: ") + e.message());
    }
}

void WriterDB::fixVolumeTableOfSort(SqlExecutor& ex) {
    ex.exec(QStringLiteral("ALTER TABLE book_volume RENAME TO book_volume_temp"));
    ex.exec(schema_sql::volumeTable);
    ex.exec(QStringLiteral("INSERT INTO book_volume (id, bookId, title, sort, usn, dirty, expunged, "
                           "createdAt, updatedAt, deletedAt) "
                           "SELECT id, bookId, title, CAST(sort AS INTEGER), usn, dirty, expunged, "
                           "createdAt, updatedAt, deletedAt "
                           "FROM book_volume_temp"));
    ex.exec(QStringLiteral("DROP TABLE IF EXISTS book_volume_temp"));
    // The old indexes went away with the renamed table.
    runIndexSQL(ex, schema_sql::volumeIndexes);
}
