#pragma once

#include <QString>

#include <functional>

// A dialog with one line of input. Confirm trims the text: an empty one is refused with a toast
// and the dialog stays; otherwise the dialog closes and the callback gets the trimmed text. A
// click on the mask closes it without a callback.
struct SingleFieldDialog {
    enum class KeyboardType { text, number, decimal };

    QString title;
    QString initialText;
    QString hint;
    QString confirmText = QStringLiteral("确定");
    KeyboardType keyboardType = KeyboardType::text;
    int maxLength = -1; // -1: no limit and no counter
    bool obscure = false;
    std::function<void(const QString&)> callback;

    quint64 show() const;

    static inline const QString emptyInput = QStringLiteral("您还未输入任何内容");
};
