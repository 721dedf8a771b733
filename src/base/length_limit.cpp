#include "base/length_limit.h"

#include <QStringView>

#include <algorithm>

LengthLimit::Edit LengthLimit::fit(const QString& before, const QString& after, qsizetype cursor,
                                   qsizetype maxLength) {
    cursor = std::clamp<qsizetype>(cursor, 0, after.size());
    if (maxLength < 0 || after.size() <= maxLength)
        return {after, cursor};
    // The inserted run lies between what the edit kept of the start and of the end. The text after
    // the caret is taken as the kept end when it is one, so that a run inside a repeated pattern
    // ("ab" pasted into "abab") is cut where it was put, not where another split would place it.
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype suffix = std::min(after.size() - cursor, common);
    if (QStringView(after).right(suffix) != QStringView(before).right(suffix)) {
        suffix = 0;
        while (suffix < common &&
               after.at(after.size() - 1 - suffix) == before.at(before.size() - 1 - suffix))
            ++suffix;
    }
    qsizetype prefix = 0;
    while (prefix < common - suffix && after.at(prefix) == before.at(prefix))
        ++prefix;
    const qsizetype inserted = after.size() - prefix - suffix;
    const qsizetype room = std::max<qsizetype>(0, maxLength - (after.size() - inserted));
    qsizetype take = std::min(room, inserted);
    if (take > 0 && take < inserted && after.at(prefix + take - 1).isHighSurrogate())
        --take;
    QString text;
    text.reserve(prefix + take + suffix);
    text.append(QStringView(after).left(prefix + take));
    text.append(QStringView(after).right(suffix));
    return {text, prefix + take};
}

LengthLimit::Edit LengthLimit::fit(const QString& before, const QString& after, qsizetype cursor,
                                   qsizetype maxLength, const Allowed& allowed) {
    if (!allowed)
        return fit(before, after, cursor, maxLength);
    return fit(before, allowed(after), allowed(after.left(cursor)).size(), maxLength);
}
