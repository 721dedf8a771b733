#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The server's reply envelope {"status", "message", "data"}. Every outcome of a server call is one
// of these, transport failures included: 200 success, 401 expired login, 500 a reply that is not a
// JSON object, -1 a transport failure, 600 a transport failure without network, and any other
// status as the server sent it.
class ResponseEntity {
public:
    qint64 status = -1;
    QString message;
    std::optional<nlohmann::ordered_json> data;

    // "status" read leniently (numbers as text, reals truncated), -1 when absent or unreadable;
    // "message" as text, "" when absent or null; "data" kept as it came.
    static ResponseEntity fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // The server was not reached: no address configured, no network, or the connection failed.
    // Checks the author did not ask for stay silent then.
    bool isUnreachable() const { return status == -1 || status == 600; }
};

// One page of a server list, read from a reply's data. A data value that is not an object, or a
// page key holding a value of the wrong kind, is an error the caller reports; a page without
// "list" is an empty page, so that a screen never fails on a page without items.
class PageEntity {
public:
    qint64 currentPage = 1;
    qint64 totalPage = 1;
    qint64 pageSize = 0;
    qint64 totalCount = 0;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();

    static std::optional<PageEntity> fromJson(const nlohmann::ordered_json& map, QString* error = nullptr);
    nlohmann::ordered_json toJson() const;
};
