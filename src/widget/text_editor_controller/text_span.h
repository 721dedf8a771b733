#pragma once

#include <QStringView>

#include <algorithm>
#include <cstring>

// Where two versions of a field's text differ, found a block at a time: a keystroke in a long
// chapter changes a character or two, and every listener that asks would otherwise walk the
// whole text character by character.
namespace TextSpan {

// The length of the stretch `a` and `b` share at their starts.
inline qsizetype commonPrefix(QStringView a, QStringView b) {
    constexpr qsizetype block = 256;
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype at = 0;
    while (at + block <= shorter &&
           std::memcmp(a.utf16() + at, b.utf16() + at, block * sizeof(char16_t)) == 0)
        at += block;
    while (at < shorter && a[at] == b[at])
        ++at;
    return at;
}

// The length of the stretch they share at their ends, at most `limit`.
inline qsizetype commonSuffix(QStringView a, QStringView b, qsizetype limit) {
    constexpr qsizetype block = 256;
    const char16_t* aEnd = a.utf16() + a.size();
    const char16_t* bEnd = b.utf16() + b.size();
    qsizetype at = 0;
    while (at + block <= limit &&
           std::memcmp(aEnd - at - block, bEnd - at - block, block * sizeof(char16_t)) == 0)
        at += block;
    while (at < limit && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

// What an edit did: `before` and `after` agree on their first `prefix` and last `suffix`
// characters, which never overlap in either.
struct Change {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

inline Change change(QStringView before, QStringView after) {
    if (before.utf16() == after.utf16() && before.size() == after.size())
        return {before.size(), 0};
    const qsizetype prefix = commonPrefix(before, after);
    return {prefix, commonSuffix(before, after, std::min(before.size(), after.size()) - prefix)};
}

} // namespace TextSpan
