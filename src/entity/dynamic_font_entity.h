#pragma once

#include "entity/json_convert.h"
#include "entity/required.h"

#include <QString>

#include <optional>

// A font of the font list. Imported fonts are kept in the settings store as the JSON texts of
// this record.
struct DynamicFontEntity {
    static constexpr const char* typeName = "DynamicFontEntity";

    // Where the font comes from.
    enum Type : qint64 {
        // A built-in or installed family; nothing to load.
        systemFont = 0,
        // A font among the application's assets, loaded from path.
        assetFont = 1,
        // A font file the user imported, loaded from path (relative to the application folder).
        importedFont = 2,
    };

    // The name shown in the font list.
    Required<QString> fontName;
    // The family the text styles use; unique for an imported font.
    Required<QString> fontFamily;
    Required<qint64> type;
    // "" for type 0.
    Required<QString> path;

    static DynamicFontEntity fromJson(const Json& map);
    JsonResult toJson() const;

    // The JSON text of the record, or nothing when a field was never given (a stored text that
    // lost a key cannot be written back).
    std::optional<QString> toString() const;
};
