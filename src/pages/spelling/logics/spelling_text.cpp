/*
 * Cuts a text at a UTF-16 limit without splitting a surrogate pair, then appends an ellipsis.
 */
#include "pages/spelling/logics/spelling_text.h"

QString SpellingText::cut(const QString& text, qsizetype max) {
    if (text.size() <= max)
        return text;
    qsizetype keep = std::max<qsizetype>(0, max);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("…");
}
