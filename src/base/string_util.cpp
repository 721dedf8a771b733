/*
 * Counts, cuts, trims and masks text by UTF-16 code units; each function works on its arguments
 * alone and keeps no state, so calls need no order.
 */
#include "base/string_util.h"

#include <algorithm>

qsizetype StringUtil::getTextContentCount(QStringView text) {
    // One pass without building the stripped copy: whole books are counted on every save.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype skipped = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        skipped += qsizetype((u == u'\n') | (u == u' ') | (u == u'\u3000'));
    }
    return n - skipped;
}

QString StringUtil::limitStringLength(const QString& text, qsizetype n) {
    // For a negative length left() would return the whole text.
    if (n < 0)
        return {};
    return text.size() > n ? text.left(n) : text;
}

QString StringUtil::cut(const QString& text, qsizetype max) {
    if (text.size() <= max)
        return text;
    qsizetype keep = std::max<qsizetype>(0, max);
    // With max 3 and a surrogate pair at positions 2 and 3, keep drops to 2 and the pair goes as a
    // whole.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("…");
}

QString StringUtil::removeEndChar(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
        --end;
    return text.left(end);
}

QString StringUtil::concealMobile(const QString& text) {
    if (text.size() < 11)
        return text;
    QString out = text;
    out.replace(3, 5, QStringLiteral("*****"));
    return out;
}
