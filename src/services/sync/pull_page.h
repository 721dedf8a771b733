#pragma once

#include "entity/json_text.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

// A pull page reply read straight from its text, without the reply's map: a page of chapters is
// megabytes, and building the map of it and then the records from the map costs more than the
// rest of the client's work on it.
namespace pull_page {

// Reads one item of the page's list where `in` stands (before its opening brace) up to its
// closing brace, keeping what it read; false gives the page up.
using ItemReader = std::function<bool(json_text::FlatObjectReader& in)>;

// Reads a successful page in the plain form the server writes,
//     {"status":200,"message":"…","data":[{…},…]}
// with each of the three members once, in any order, and JSON whitespace between the tokens:
// every item is handed to `item` in order, and the message is answered. Wherever the reply's map
// could read otherwise, or the reply is no successful page, it gives up with nothing (after `item`
// may have seen some of the items): the caller reads the body through the map, which decides. It
// never throws.
std::optional<QString> readPlainPage(std::string_view body, const ItemReader& item);

} // namespace pull_page
