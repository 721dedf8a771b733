#pragma once

#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"

#include <map>
#include <vector>

// The sync side of the fake API. Each user has one update-sequence counter; every pushed row takes
// the next number and the push answers {id: usn}; pulls return the rows above afterUsn, ascending
// and unique, up to count. A pushed tombstone (expunged 1, or any row of reduceChapter) leaves
// the category and becomes a trash entry. The storage figures count rows; clearing the fragments
// drops the trash entries.
class FakeSync : public FakeServerModule {
public:
    struct UserState {
        qint64 usn = 0;
        // category ("group", "book", "volume", "chapter", "statistic") -> id -> row
        std::map<QString, std::map<QString, nlohmann::ordered_json>> rows;
        std::vector<nlohmann::ordered_json> trash; // {dataId, dataType, usn}, ascending
        // category -> usn -> id: the pull's order without sorting every row for every page. Tests
        // may write `rows` and `usn` directly; a pull that finds the counter or a size out of step
        // rebuilds it.
        std::map<QString, std::map<qint64, QString>> byUsn;
        qint64 indexedUsn = 0;
    };

    static constexpr qint64 storageQuota = 10000;

    void install(FakeServer& server) override;

    // Stores a row as if another device had pushed it; answers its new usn.
    static qint64 put(FakeAccount& account, const QString& category, nlohmann::ordered_json row);
    // Records a removal as if another device had pushed a tombstone.
    static qint64 remove(FakeAccount& account, const QString& category, const QString& id);
    static UserState& state(FakeAccount& account) { return account.state<UserState>(); }

    // Sends numbers as text and booleans as 0/1 where the real server sometimes does.
    bool looseTypes = false;

private:
    FakeReply pull(FakeRequest& request, const QString& category) const;
    static const std::map<qint64, QString>& usnOrder(UserState& user, const QString& category);
    FakeReply pullTrash(FakeRequest& request) const;
    FakeReply push(FakeRequest& request, const QString& category, bool reduce) const;
    nlohmann::ordered_json loose(nlohmann::ordered_json row) const;
};
