#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <utility>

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

inline Change compare(QStringView before, QStringView after) {
    if (before.utf16() == after.utf16() && before.size() == after.size())
        return {before.size(), 0};
    const qsizetype prefix = commonPrefix(before, after);
    return {prefix, commonSuffix(before, after, std::min(before.size(), after.size()) - prefix)};
}

// compare(before, after) for texts known to agree on their first `from` characters and on all
// that follows `beforeTo` in `before` and `afterTo` in `after`: an editor that made the edit
// itself finds the answer around it, without walking the long stretches it left alone.
inline Change compareAround(QStringView before, QStringView after, qsizetype from, qsizetype beforeTo,
                            qsizetype afterTo) {
    const qsizetype prefix = from + commonPrefix(before.mid(from), after.mid(from));
    const qsizetype limit = std::min(before.size(), after.size()) - prefix;
    const qsizetype tail = std::min(before.size() - beforeTo, after.size() - afterTo);
    if (tail >= limit)
        return {prefix, limit};
    return {prefix, tail + commonSuffix(before.first(before.size() - tail), after.first(after.size() - tail),
                                        limit - tail)};
}

// An edit being handed to its listeners: while it lives, every listener that asks how these two
// texts differ gets the answer worked out once. It holds both texts, so neither can change or go
// while it lives, and an answer is given only for these very two.
class Remembered {
public:
    Remembered(const QString& before, const QString& after)
        : before_(before)
        , after_(after)
        , outer_(std::exchange(innermost(), this)) {}
    // The same, with where they differ already known.
    Remembered(const QString& before, const QString& after, Change change)
        : Remembered(before, after) {
        change_ = change;
        known_ = true;
    }
    ~Remembered() { innermost() = outer_; }
    Remembered(const Remembered&) = delete;
    Remembered& operator=(const Remembered&) = delete;

    static const Remembered* find(QStringView before, QStringView after) {
        const Remembered* r = innermost();
        if (r && QStringView(r->before_).utf16() == before.utf16() && r->before_.size() == before.size() &&
            QStringView(r->after_).utf16() == after.utf16() && r->after_.size() == after.size())
            return r;
        return nullptr;
    }
    Change change() const {
        if (!known_) {
            change_ = compare(before_, after_);
            known_ = true;
        }
        return change_;
    }
    // The edit being handed out that starts from this very `before`: the text it leads to.
    static const Remembered* from(QStringView before) {
        const Remembered* r = innermost();
        if (r && QStringView(r->before_).utf16() == before.utf16() && r->before_.size() == before.size())
            return r;
        return nullptr;
    }
    const QString& after() const { return after_; }

private:
    static Remembered*& innermost() {
        static thread_local Remembered* current = nullptr;
        return current;
    }

    const QString before_;
    const QString after_;
    Remembered* const outer_;
    mutable Change change_;
    mutable bool known_ = false;
};

inline Change change(QStringView before, QStringView after) {
    if (const Remembered* edit = Remembered::find(before, after))
        return edit->change();
    return compare(before, after);
}

// The paragraphs an edit touched: from the start of the paragraph it begins in (`from`) to the end
// of the one it ends in, in `after` (`afterEnd`) and in `before` (`beforeEnd`). Both ends lie in
// text the two versions share, so the text outside them is the same in both, moved by the
// difference in length after the paragraphs.
struct Paragraphs {
    qsizetype from = 0;
    qsizetype beforeEnd = 0;
    qsizetype afterEnd = 0;
};

inline Paragraphs changedParagraphs(QStringView before, QStringView after) {
    const auto [prefix, suffix] = change(before, after);
    Paragraphs out;
    out.from = prefix == 0 ? 0 : after.lastIndexOf(u'\n', prefix - 1) + 1;
    out.afterEnd = after.indexOf(u'\n', after.size() - suffix);
    if (out.afterEnd < 0)
        out.afterEnd = after.size();
    out.beforeEnd = out.afterEnd - (after.size() - before.size());
    return out;
}

} // namespace TextSpan
