#pragma once

#include "base/length_limit.h"

#include <QString>

#include <functional>
#include <optional>

class OverlayHost;

// A dialog with one line of input. Confirm trims the text: an empty one is refused with a toast
// and the dialog stays; otherwise the dialog closes and the callback gets the trimmed text. A
// click on the mask closes it without a callback; Enter confirms nothing.
struct SingleFieldDialog {
    // text: anything; number: digits only; decimal: digits with at most one point.
    enum class KeyboardType { text, number, decimal };

    QString title;
    QString initialText; // shown whole, even past maxLength: the filters act on edits only
    QString hint;
    QString confirmText = QStringLiteral("确定");
    KeyboardType keyboardType = KeyboardType::text;
    int maxLength = -1; // -1: no limit and no counter
    bool obscure = false;
    std::function<void(const QString&)> callback;
    // Asked with the trimmed text before the dialog closes: a toast text refuses it and the dialog
    // stays.
    std::function<std::optional<QString>(const QString&)> refuse;

    quint64 show(OverlayHost& host) const;

    // The characters each keyboard type takes (none dropped for text); the field then holds at most
    // maxLength UTF-16 units, cut from what an edit inserted (LengthLimit).
    static LengthLimit::Allowed allowedBy(KeyboardType type);

    static inline const QString emptyInput = QStringLiteral("您还未输入任何内容");
};
