#pragma once

#include "data/http/api.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>

// One request of the content dialogs (devices, notices, help, tasks, account, profile): the reply's
// data on status 200, else its message as a toast (which also closes the loading layer) and
// nothing. The data is null when the reply carried none.
QCoro::Task<std::optional<nlohmann::ordered_json>>
contentRequest(const API& api, std::optional<nlohmann::ordered_json> body = std::nullopt);

// A change of the account (`body` to `api`) as contentRequest sends it, then, once the server took
// it, the session's user record fetched again. On success the loading layer goes; on any failure
// its message is toasted (which takes the layer too). True when both steps succeeded.
QCoro::Task<bool> changeUserThenRefresh(const API& api, nlohmann::ordered_json body);

// The page map's list of a paged reply; an empty array when there is none.
nlohmann::ordered_json pageList(const nlohmann::ordered_json& data);
