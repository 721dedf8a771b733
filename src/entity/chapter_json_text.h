#pragma once

#include "entity/chapter_entity.h"
#include "entity/json_text.h"

#include <QByteArray>

#include <optional>
#include <string_view>

// A chapter's JSON text, written and read without the map in between: the form the upload
// bodies of a push are built from.
class ChapterJsonText {
public:
    // The dump of chapter.toJson()'s map, byte for byte, with the same error.
    static JsonTextResult write(const ChapterEntity& chapter);
    // What ChapterEntity::fromJson(Json::parse(text)) gives; malformed text raises the parser's
    // own error.
    static ChapterEntity read(std::string_view text);
    // One chapter object of a larger text, where `in` stands, read up to its closing brace the
    // way `read` reads a flat text. False wherever `read` would leave the text to the library:
    // `chapter` and the reader's place are then undefined.
    static bool readFlat(json_text::FlatObjectReader& in, ChapterEntity& chapter);
    // The same, but a text `content` is kept in `contentBytes` as UTF-8
    // (json_text::FlatObjectReader::utf8Text), and `chapter.content` is left as it was.
    static bool readFlatKeepingContent(json_text::FlatObjectReader& in, ChapterEntity& chapter,
                                       std::optional<QByteArray>& contentBytes);
};
