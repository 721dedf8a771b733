#pragma once

#include "logic/base_logic.h"

#include <QString>

// Proofreading of the active chapter. Filled in with proofreading; the panes already hand it every
// change of the content text.
class TextSmartCorrectionLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;
    // Moves the findings along with an edit of the content.
    void adjustCorrectedFragmentPositions(const QString& oldText, const QString& newText) {
        Q_UNUSED(oldText);
        Q_UNUSED(newText);
    }
    void closeCorrectionPanel() {}
};
