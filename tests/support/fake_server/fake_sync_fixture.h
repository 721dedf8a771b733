#pragma once

#include "account/account.h"
#include "account/token_store.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "data/local/tb_base.h"
#include "entity/chapter_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_sync.h"

#include <QCoreApplication>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>

// A logged-in studio against the fake server with its sync module, for the sync tests.
struct FakeSyncFixture {
    std::unique_ptr<FakeServer> server;
    FakeSync* sync = nullptr;
    FakeAccount* user = nullptr;

    static void initOnce() {
        TokenStore::setKeyringEnabled(false);
        HiveUtil::init();
        Account::_getInstance().setSocketActions({[] {}, [] {}});
    }

    // Starts the server and logs the studio in; false when something failed on the way.
    bool start() {
        server = std::make_unique<FakeServer>();
        if (server->start() == 0)
            return false;
        server->useAsApiBase();
        sync = &server->addModule<FakeSync>();
        user = &server->accounts().addAccount(QStringLiteral("13900000001"), QStringLiteral("pw"));
        const QString token = server->accounts().login(*user, Http::_getInstance().identity().deviceUuid);
        quill_test::awaitTask(Account::_getInstance().saveToken(token));
        const auto error = quill_test::awaitTask(Account::_getInstance().updateUserInfo(true));
        if (error || !Account::_getInstance().isLogin())
            return false;
        // Every test starts from an empty writing file of this user.
        for (const char* table :
             {"book_group", "book", "book_volume", "book_chapter", "book_chapter_conflict",
              "book_chapter_history", "book_statistic", "book_sync"})
            quill_test::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        return true;
    }

    void stop() {
        quill_test::awaitTask(Account::_getInstance().clear());
        server.reset();
        ServiceConfig::clearAll();
    }

    FakeSync::UserState& state() const { return FakeSync::state(*user); }
};

// The sync events of a test in a compact text form: "started", "syncing chapter a,b", "error msg",
// "finished".
struct SyncEventLog {
    QStringList events;
    int dirtyEvents = 0;
    int conflictEvents = 0;
    EventBus::Subscription syncSub =
        eventBus().on<SyncStateUpdateEvent>([this](const SyncStateUpdateEvent& e) {
            QString text = toString(e.status).section(QLatin1Char('.'), 1);
            if (e.category)
                text += QLatin1Char(' ') + toString(*e.category).section(QLatin1Char('.'), 1);
            if (e.status == SyncStatus::syncing && e.ids)
                text += QLatin1Char(' ') + e.ids->join(QLatin1Char(','));
            if (e.status == SyncStatus::error)
                text += QLatin1Char(' ') + e.message.value_or(QString());
            events.append(text);
        });
    EventBus::Subscription dirtySub =
        eventBus().on<DirtyDataUpdateEvent>([this](const auto&) { ++dirtyEvents; });
    EventBus::Subscription conflictSub =
        eventBus().on<ConflictDataUpdateEvent>([this](const auto&) { ++conflictEvents; });

    // Delivers what was posted so far.
    SyncEventLog& flush() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *this;
    }
    // Only the status word of each event.
    QStringList statuses() {
        flush();
        QStringList out;
        for (const QString& e : events)
            out.append(e.section(QLatin1Char(' '), 0, 0));
        return out;
    }
};

// A sync engine whose own timers stay quiet unless a test shortens the minute.
inline std::unique_ptr<SyncUtil> quietSyncEngine(qint64 minuteMs = 3'600'000) {
    return std::make_unique<SyncUtil>(SyncUtil::Intervals{3'600'000, minuteMs});
}

// A chapter of book "b1", titled after its id, with its word count.
inline ChapterEntity syncChapter(const QString& id, const QString& content) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.title = QStringLiteral("第") + id + QStringLiteral("章");
    c.content = content;
    c.wordCount = content.size();
    return c;
}
