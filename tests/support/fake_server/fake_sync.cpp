/*
 * Keeps each account's rows in memory and serves them through pull and push routes ordered by a
 * per-account counter. Both a push request and a test calling put() or remove() go through put(),
 * which numbers the row, files it or turns it into a trash entry, and keeps the index by number up
 * to date. Pulls read that index through usnOrder(), which rebuilds it when it no longer fits the
 * rows.
 */
#include "support/fake_server/fake_sync.h"

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {

const QStringList categories = {QStringLiteral("group"), QStringLiteral("book"), QStringLiteral("volume"),
                                QStringLiteral("chapter"), QStringLiteral("statistic")};

// The type is the position in categories, as text: "volume" gives "2". An unknown name gives "0",
// the same as "group", and reordering the list would change the types sent.
QString dataTypeOf(const QString& category) {
    return QString::number(std::max<qsizetype>(0, categories.indexOf(category)));
}

qint64 queryInt(const FakeRequest& request, const char* key, qint64 fallback) {
    bool ok = false;
    const qint64 value = request.query.queryItemValue(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

// Takes numbers sent as text too, so an expunged of "1" counts as 1. Anything else, a boolean
// included, gives 0.
qint64 intOf(const json& value) {
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    return 0;
}

// A numeric id becomes its JSON text, so 17 and "17" name the same row. A row without an id gives
// an empty string, which push() refuses.
QString idOf(const json& row) {
    const auto it = row.find("id");
    if (it == row.end())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>())
                           : QString::fromStdString(it->dump());
}

} // namespace

void FakeSync::install(FakeServer& server) {
    // looseTypes is read on each request, so a test can switch it while the server runs.
    server.route(QStringLiteral("get"), QStringLiteral("/app/sync/state"), [this](FakeRequest& request) {
        const qint64 usn = state(*request.account).usn;
        return FakeReply::ok(looseTypes ? json(std::to_string(usn)) : json(usn));
    });
    for (const QString& category : categories) {
        server.route(QStringLiteral("get"), QStringLiteral("/app/sync/pull/") + category,
                     [this, category](FakeRequest& request) { return pull(request, category); });
    }
    server.route(QStringLiteral("get"), QStringLiteral("/app/sync/pull/trash"),
                 [this](FakeRequest& request) { return pullTrash(request); });
    for (const QString& category : {QStringLiteral("group"), QStringLiteral("book"), QStringLiteral("volume"),
                                    QStringLiteral("statistic")}) {
        server.route(QStringLiteral("post"), QStringLiteral("/app/sync/push/") + category,
                     [this, category](FakeRequest& request) { return push(request, category, false); });
    }
    // The account's storage figures, in rows: what it holds, a fixed quota, and the removals the
    // server keeps for other devices (the fragments that the clean-up drops).
    server.route(QStringLiteral("get"), QStringLiteral("/app/sync/storage"), [](FakeRequest& request) {
        const UserState& user = state(*request.account);
        qint64 used = 0;
        for (const auto& [name, byId] : user.rows)
            used += qint64(byId.size());
        return FakeReply::ok(
            json{{"usedSP", used}, {"totalSP", storageQuota}, {"expungedSP", qint64(user.trash.size())}});
    });
    server.route(QStringLiteral("post"), QStringLiteral("/app/sync/clearFragment"), [](FakeRequest& request) {
        state(*request.account).trash.clear();
        return FakeReply::ok();
    });
    server.route(QStringLiteral("post"), QStringLiteral("/app/sync/push/updateChapter"),
                 [this](FakeRequest& request) { return push(request, QStringLiteral("chapter"), false); });
    server.route(QStringLiteral("post"), QStringLiteral("/app/sync/push/reduceChapter"),
                 [this](FakeRequest& request) { return push(request, QStringLiteral("chapter"), true); });
}

qint64 FakeSync::put(FakeAccount& account, const QString& category, json row) {
    UserState& user = state(account);
    const QString id = idOf(row);
    // Noted before the counter moves. If a test has changed usn directly, the index must stay
    // marked as out of step; setting indexedUsn regardless would hide the change and the next pull
    // would skip the rebuild.
    const bool inStep = user.indexedUsn == user.usn;
    row["usn"] = ++user.usn;
    if (inStep)
        user.indexedUsn = user.usn;
    row["userId"] = account.id;
    auto& table = user.rows[category];
    auto& order = user.byUsn[category];
    // An id keeps one place in the order: a row stored at 3 and put again when the counter stands
    // at 7 loses entry 3 and gets 8. Left in, the old entry would make a pull send the row twice.
    if (const auto old = table.find(id); old != table.end())
        order.erase(intOf((old->second)["usn"]));
    if (intOf(row.value("expunged", json(0))) == 1) {
        table.erase(id);
        // Entries are appended with a growing number, which keeps the trash ascending. A removal
        // of an id that was never stored is recorded as well.
        user.trash.push_back(json{{"dataId", id.toStdString()},
                                  {"dataType", dataTypeOf(category).toStdString()},
                                  {"usn", user.usn}});
    } else {
        order[user.usn] = id;
        table[id] = std::move(row);
    }
    return user.usn;
}

qint64 FakeSync::remove(FakeAccount& account, const QString& category, const QString& id) {
    return put(account, category, json{{"id", id.toStdString()}, {"expunged", 1}});
}

// Works on a copy, so the stored row keeps its own types.
json FakeSync::loose(json row) const {
    if (!looseTypes)
        return row;
    // The real server's habits: sequence numbers as text, flags as 0/1.
    if (row.contains("usn"))
        row["usn"] = std::to_string(intOf(row["usn"]));
    if (row.contains("dirty") && row["dirty"].is_boolean())
        row["dirty"] = row["dirty"].get<bool>() ? 1 : 0;
    return row;
}

const std::map<qint64, QString>& FakeSync::usnOrder(UserState& user, const QString& category) {
    const auto table = user.rows.find(category);
    const auto order = user.byUsn.find(category);
    const std::size_t rows = table == user.rows.end() ? 0 : table->second.size();
    const std::size_t ordered = order == user.byUsn.end() ? 0 : order->second.size();
    // The size check catches a row that a test added or erased without moving the counter. The
    // rebuild covers all categories, since indexedUsn is shared by them.
    if (user.indexedUsn != user.usn || rows != ordered) {
        user.byUsn.clear();
        for (const auto& [name, byId] : user.rows)
            for (const auto& [id, row] : byId)
                user.byUsn[name][intOf(row["usn"])] = id;
        user.indexedUsn = user.usn;
    }
    return user.byUsn[category];
}

FakeReply FakeSync::pull(FakeRequest& request, const QString& category) const {
    UserState& user = state(*request.account);
    const qint64 afterUsn = queryInt(request, "afterUsn", 0);
    const qint64 count = std::max<qint64>(1, queryInt(request, "count", 100));
    const std::map<qint64, QString>& order = usnOrder(user, category);
    const auto& table = user.rows[category];
    json page = json::array();
    // upper_bound starts at the first number above afterUsn. With rows at 1, 4 and 6, afterUsn=1
    // and count=1 give the row at 4, and the next page is asked for with afterUsn=4.
    for (auto it = order.upper_bound(afterUsn); it != order.end() && qint64(page.size()) < count; ++it) {
        if (const auto row = table.find(it->second); row != table.end())
            page.push_back(loose(row->second));
    }
    return FakeReply::ok(std::move(page));
}

FakeReply FakeSync::pullTrash(FakeRequest& request) const {
    const UserState& user = state(*request.account);
    const qint64 afterUsn = queryInt(request, "afterUsn", 0);
    const qint64 count = std::max<qint64>(1, queryInt(request, "count", 1000));
    json page = json::array();
    for (const json& entry : user.trash) {
        if (qint64(page.size()) >= count)
            break;
        if (intOf(entry["usn"]) > afterUsn)
            page.push_back(loose(entry));
    }
    return FakeReply::ok(std::move(page));
}

FakeReply FakeSync::push(FakeRequest& request, const QString& category, bool reduce) const {
    if (!request.json || !request.json->is_array())
        return FakeReply::fail(400, FakeServer::parameterError);
    // Whole or not at all: a bad row anywhere stores none of them. An id is a text or a whole
    // number; an object, a list, a flag or null is no id.
    for (const json& row : *request.json) {
        // Only an object is searched for an id; any other kind of row takes end(), and the test
        // below stops there before reading through the iterator.
        const auto id = row.is_object() ? row.find("id") : row.end();
        if (id == row.end() || !(id->is_string() || id->is_number_integer()) || idOf(row).isEmpty())
            return FakeReply::fail(400, FakeServer::parameterError);
    }
    json answer = json::object();
    for (json row : *request.json) {
        if (reduce)
            row["expunged"] = 1;
        // The id is read before the row is moved away. An id that appears twice in one push takes
        // two numbers and the answer holds the later one: with the counter at 5, two rows "a"
        // answer {"a": 7}.
        const QString id = idOf(row);
        const qint64 usn = put(*request.account, category, std::move(row));
        answer[id.toStdString()] = usn;
    }
    return FakeReply::ok(std::move(answer));
}
