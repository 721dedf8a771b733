#pragma once

#include "entity/json_convert.h"

#include <QString>

#include <optional>

// One finding of the proofreading check; positions are UTF-16 offsets in the text that was sent.
struct CorrectedFragmentEntity {
    static constexpr const char* typeName = "CorrectedFragmentEntity";

    qint64 beginPos = 0;
    qint64 endPos = 0;
    // The text as written.
    QString oriFrag;
    // The proposed correction.
    QString correctFrag;

    static CorrectedFragmentEntity fromJson(const Json& map);
    JsonResult toJson() const;
};
