#pragma once

#include "entity/room_entity.h"
#include "support/fake_server/fake_server.h"

#include <QHash>

#include <optional>

// The room endpoints the lobby talks to, answering what a test sets: the list, the user's
// unfinished room, rooms by number (for reading and joining), the random match and the create
// form. A room that is not set is refused with `missing`.
namespace lobby_test {

using json = nlohmann::ordered_json;

inline json member(qint64 userId, const char* status, qint64 joinIndex, const char* device = "device",
                   const char* deviceName = "") {
    return {{"userId", userId},
            {"status", status},
            {"joinIndex", joinIndex},
            {"deviceUuid", device},
            {"deviceName", deviceName}};
}

inline json roomReply(qint64 id, const char* status, json members = json::array(),
                      const char* password = "") {
    return {{"room",
             {{"id", id},
              {"name", "房间"},
              {"mode", "1"},
              {"target", 1000},
              {"maxUserCount", 10},
              {"status", status},
              {"password", password}}},
            {"roomUserList", std::move(members)}};
}

inline RoomEntity entity(const json& reply) {
    return *RoomEntity::fromResponseData(reply);
}

struct LobbyServer {
    json listed = json::array();
    std::optional<json> active;
    QHash<qint64, json> byId;
    std::optional<json> random;
    std::optional<json> created;
    // How often the user's unfinished room was asked for (each load asks once).
    int activeAsked = 0;

    static inline const QString missing = QStringLiteral("查无此房");
    static inline const QString noMatch = QStringLiteral("暂无可匹配的房间");

    void install(FakeServer& server) {
        const auto route = [&server](const char* path, std::function<FakeReply(const json&)> answer) {
            server.route(QStringLiteral("post"), QString::fromLatin1(path),
                         [answer](FakeRequest& r) { return answer(r.object()); });
        };
        route("/app/room/list", [this](const json&) { return FakeReply::ok({{"list", listed}}); });
        const auto byNumber = [this](const json& body) {
            const qint64 id = body.value("roomId", qint64(0));
            return byId.contains(id) ? FakeReply::ok(byId.value(id)) : FakeReply::fail(500, missing);
        };
        route("/app/room/info", byNumber);
        route("/app/room/join", byNumber);
        route("/app/room/random", [this](const json&) {
            return random ? FakeReply::ok(*random) : FakeReply::fail(500, noMatch);
        });
        route("/app/room/create", [this](const json&) {
            return created ? FakeReply::ok(*created) : FakeReply::fail(500, missing);
        });
        server.route(QStringLiteral("get"), QStringLiteral("/app/room/activeRoom"), [this](FakeRequest&) {
            ++activeAsked;
            return active ? FakeReply::ok(*active) : FakeReply::fail(500, QStringLiteral("无"));
        });
    }
};

} // namespace lobby_test
