/*
 * Works out how one text becomes another as runs of deleted, inserted and equal text, and regroups
 * such runs so that they read well. diff converts both texts to code points and calls diffMain,
 * which strips the common ends and lets compute pick a method; several methods cut the problem and
 * call diffMain again on the parts. Texts go down as views, so the caller's strings must outlive
 * the call, while results own their text. At each step the runs without insertions must join to
 * the first text, those without deletions to the second.
 */
#include "base/text_diff.h"

#include <dtl/dtl.hpp>

#include <QChar>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TextDiff {
namespace {

// Internally the texts are sequences of code points (so no run can end inside a surrogate pair);
// in line mode the same sequences carry line numbers instead.
using U32 = std::u32string;
using View = std::u32string_view;

// One run of the script, in code points. It owns its text, so a result stays valid after the
// strings it was cut from are gone.
struct Piece {
    Operation op;
    U32 text;
};
using Pieces = std::vector<Piece>;

using Clock = std::chrono::steady_clock;

// A point in time rather than a duration: handed down by reference, it bounds the whole recursion
// and does not start anew for each half. The steady clock keeps a change of the system time from
// moving it. A default Limit never expires.
struct Limit {
    bool limited = false;
    Clock::time_point deadline{};

    bool expired() const { return limited && Clock::now() > deadline; }
};

// dtl keeps one record per step of its search, so its time and memory grow with the product of the
// text length and the number of edits. Stretches above this budget are split by the bisection below
// first, which watches the time limit; the small stretches it leaves go to dtl.
constexpr std::size_t kDtlBudget = std::size_t{1} << 20;

// There are never more code points than UTF-16 units, so one reservation is enough. U+1F600
// arrives as the units D83D DE00 and becomes one element; the extra ++i steps over its second
// unit.
U32 toCodePoints(const QString& text) {
    U32 out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, p[i + 1].unicode()));
            ++i;
        } else {
            // A lone surrogate stays as it is, so the conversion back gives the same text.
            out.push_back(c);
        }
    }
    return out;
}

// The reverse of toCodePoints: an element from U+10000 up becomes two units again, anything below,
// a lone surrogate included, becomes one. The reservation is therefore only a lower bound.
QString fromCodePoints(View text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char32_t c : text) {
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

Pieces toPieces(const QList<Diff>& diffs) {
    Pieces out;
    out.reserve(static_cast<std::size_t>(diffs.size()));
    for (const Diff& d : diffs) {
        out.push_back({d.operation, toCodePoints(d.text)});
    }
    return out;
}

QList<Diff> toDiffs(const Pieces& pieces) {
    QList<Diff> out;
    out.reserve(static_cast<qsizetype>(pieces.size()));
    for (const Piece& p : pieces) {
        out.append({p.op, fromCodePoints(p.text)});
    }
    return out;
}

std::size_t commonPrefix(View a, View b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

std::size_t commonSuffix(View a, View b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i]) {
        ++i;
    }
    return i;
}

// The places of `pattern` in `text`, one after the other, in time linear in both lengths for all
// of them together (a plain search can take the product of the two on repetitive text, such as a
// long run of one character). Knuth-Morris-Pratt.
class PatternSearch {
public:
    // Keeps a view of the pattern, not a copy, so the pattern's characters must outlive the
    // search.
    explicit PatternSearch(View pattern)
        : pattern_(pattern)
        , border_(pattern.size(), 0) {
        // border_[i] becomes the length of the longest proper start of the pattern that also ends
        // at i: "abab" gives 0, 0, 1, 2. After a mismatch the search falls back to such a length
        // instead of reading text characters again.
        for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
            while (k > 0 && pattern[i] != pattern[k]) {
                k = border_[k - 1];
            }
            if (pattern[i] == pattern[k]) {
                ++k;
            }
            border_[i] = k;
        }
    }

    // The next place of the pattern in `text` (always the same text), npos when there is none.
    std::size_t next(View text) {
        // An empty pattern is found at every position, the end of the text included, and only then
        // gives npos.
        if (pattern_.empty()) {
            return i_ <= text.size() ? i_++ : View::npos;
        }
        // i_ and k_ carry over from the call before, so a different text here would continue from
        // a match that was never made in it.
        for (; i_ < text.size(); ++i_) {
            while (k_ > 0 && text[i_] != pattern_[k_]) {
                k_ = border_[k_ - 1];
            }
            if (text[i_] == pattern_[k_]) {
                ++k_;
            }
            if (k_ == pattern_.size()) {
                const std::size_t at = i_ + 1 - k_;
                // Falling back to the border lets matches overlap: "aa" in "aaa" is found at 0,
                // then at 1. It also brings k_ back inside the pattern before the next comparison,
                // and since the return skips the loop's own step, i_ is moved on by hand.
                k_ = border_[k_ - 1];
                ++i_;
                return at;
            }
        }
        return View::npos;
    }

private:
    View pattern_;
    std::vector<std::size_t> border_;
    std::size_t i_ = 0;
    std::size_t k_ = 0;
};

std::size_t findLinear(View text, View pattern) {
    return PatternSearch(pattern).next(text);
}

// The length of the longest end of `a` that is also a start of `b`.
std::size_t commonOverlap(View a, View b) {
    if (a.empty() || b.empty()) {
        return 0;
    }
    // An overlap can't be longer than the shorter text, so only the end of `a` and the start of
    // `b` of that length matter.
    if (a.size() > b.size()) {
        a = a.substr(a.size() - b.size());
    } else if (a.size() < b.size()) {
        b = b.substr(0, a.size());
    }
    const std::size_t length = std::min(a.size(), b.size());
    if (a == b) {
        return length;
    }
    std::size_t best = 0;
    std::size_t len = 1;
    while (len <= length) {
        const View pattern = a.substr(a.size() - len);
        const std::size_t found = b.find(pattern);
        if (found == View::npos) {
            return best;
        }
        // If the last len characters of `a` first occur in `b` at `found`, no overlap shorter than
        // len + found is left to find, so those lengths are skipped. For "xab" and "abc", "b" is
        // found at 1, len becomes 2, "ab" matches and best is 2; "xab" is not found, so 2 is
        // returned.
        len += found;
        if (len > length) {
            return best;
        }
        if (found == 0 || a.substr(a.size() - len) == b.substr(0, len)) {
            best = len;
            ++len;
        }
    }
    return best;
}

void cleanupMerge(Pieces& diffs);
void cleanupSemanticPieces(Pieces& diffs);
Pieces diffMain(View a, View b, bool checkLines, const Limit& limit);

// Appends `text` as a run of `op`, joining it to the last run when that has the same kind.
void appendRun(Pieces& out, Operation op, U32 text) {
    if (text.empty()) {
        return;
    }
    if (!out.empty() && out.back().op == op) {
        out.back().text += text;
    } else {
        out.push_back({op, std::move(text)});
    }
}

// dtl reports one entry per code point; appendRun gathers neighbours of one kind into runs. The
// engine knows nothing of the time limit, so the caller must check the limit and the size of the
// texts first.
Pieces dtlDiff(View a, View b) {
    dtl::Diff<char32_t, U32> engine{U32(a), U32(b)};
    engine.compose();
    Pieces out;
    for (const auto& [element, info] : engine.getSes().getSequence()) {
        const Operation op = info.type == dtl::SES_ADD      ? Operation::Insert
                             : info.type == dtl::SES_DELETE ? Operation::Delete
                                                            : Operation::Equal;
        appendRun(out, op, U32(1, element));
    }
    return out;
}

Pieces bisect(View a, View b, const Limit& limit);

// Both halves go back through diffMain, which strips their common ends anew. Where they meet there
// may be two runs of one kind side by side; the cleanupMerge of the diffMain that asked for this
// split joins them.
Pieces bisectSplit(View a, View b, std::size_t x, std::size_t y, const Limit& limit) {
    Pieces diffs = diffMain(a.substr(0, x), b.substr(0, y), false, limit);
    Pieces tail = diffMain(a.substr(x), b.substr(y), false, limit);
    diffs.insert(diffs.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    return diffs;
}

// Myers' middle-snake bisection: finds a point on an optimal path and diffs both halves. Gives up
// with one deletion and one insertion when the time limit has passed.
Pieces bisect(View a, View b, const Limit& limit) {
    const long n1 = static_cast<long>(a.size());
    const long n2 = static_cast<long>(b.size());
    // Half of the largest possible number of edits, rounded up: the search runs from both ends at
    // once, so each side needs at most this many steps. For lengths 3 and 4 it is 4.
    const long maxD = (n1 + n2 + 1) / 2;
    const long vOffset = maxD;
    const long vLength = 2 * maxD;
    // v1 and v2 hold, for each diagonal k = x - y, the furthest x reached from the start and from
    // the end, with -1 for a diagonal not yet visited. Diagonals can be negative, hence vOffset;
    // the two extra places keep the reads at k + 1 inside the array even for very short texts. The
    // 0 at vOffset + 1 gives the first round, d = 0, a place to start from.
    std::vector<long> v1(static_cast<std::size_t>(vLength + 2), -1);
    v1[static_cast<std::size_t>(vOffset + 1)] = 0;
    std::vector<long> v2 = v1;
    const long delta = n1 - n2;
    // The length difference has the same parity as the number of edits. When it is odd the paths
    // can first meet in the forward half of a round, otherwise in the backward half, so only that
    // half tests for it. delta may be negative and -1 % 2 is -1, hence the comparison with 0.
    const bool front = delta % 2 != 0;
    long k1start = 0;
    long k1end = 0;
    long k2start = 0;
    long k2end = 0;
    const auto at = [](std::vector<long>& v, long i) -> long& { return v[static_cast<std::size_t>(i)]; };
    for (long d = 0; d < maxD; ++d) {
        if (limit.expired()) {
            break;
        }
        // Only every second diagonal can be reached with exactly d edits, so k1 goes up by 2.
        for (long k1 = -d + k1start; k1 < d + 1 - k1end; k1 += 2) {
            const long k1Offset = vOffset + k1;
            long x1;
            // Takes whichever neighbouring diagonal reached further: from k1 + 1 the step is an
            // insertion and x stays, from k1 - 1 it is a deletion and x grows by one. On the two
            // outermost diagonals only one neighbour exists.
            if (k1 == -d || (k1 != d && at(v1, k1Offset - 1) < at(v1, k1Offset + 1))) {
                x1 = at(v1, k1Offset + 1);
            } else {
                x1 = at(v1, k1Offset - 1) + 1;
            }
            long y1 = x1 - k1;
            // Equal characters cost no edit, so the path follows them as far as they go.
            while (x1 < n1 && y1 < n2 && a[static_cast<std::size_t>(x1)] == b[static_cast<std::size_t>(y1)]) {
                ++x1;
                ++y1;
            }
            at(v1, k1Offset) = x1;
            // A path that has left the grid can't come back, so later rounds leave out the outer
            // diagonals on that side. The `else if` chain also keeps such a point from being taken
            // as a meeting place.
            if (x1 > n1) {
                k1end += 2;
            } else if (y1 > n2) {
                k1start += 2;
            } else if (front) {
                // The backward search counts its diagonals from the other corner, so forward
                // diagonal k1 is its diagonal delta - k1.
                const long k2Offset = vOffset + delta - k1;
                if (k2Offset >= 0 && k2Offset < vLength && at(v2, k2Offset) != -1) {
                    // v2 measures from the end of `a`; subtracting from n1 makes it comparable
                    // with x1. Once x1 >= x2 the two paths have met or passed each other, and the
                    // forward point is a place to split.
                    const long x2 = n1 - at(v2, k2Offset);
                    if (x1 >= x2) {
                        return bisectSplit(a, b, static_cast<std::size_t>(x1), static_cast<std::size_t>(y1),
                                           limit);
                    }
                }
            }
        }
        for (long k2 = -d + k2start; k2 < d + 1 - k2end; k2 += 2) {
            const long k2Offset = vOffset + k2;
            long x2;
            if (k2 == -d || (k2 != d && at(v2, k2Offset - 1) < at(v2, k2Offset + 1))) {
                x2 = at(v2, k2Offset + 1);
            } else {
                x2 = at(v2, k2Offset - 1) + 1;
            }
            // The same search as above in mirror image: x2 and y2 count characters from the ends
            // of the texts.
            long y2 = x2 - k2;
            while (x2 < n1 && y2 < n2 &&
                   a[static_cast<std::size_t>(n1 - x2 - 1)] == b[static_cast<std::size_t>(n2 - y2 - 1)]) {
                ++x2;
                ++y2;
            }
            at(v2, k2Offset) = x2;
            if (x2 > n1) {
                k2end += 2;
            } else if (y2 > n2) {
                k2start += 2;
            } else if (!front) {
                const long k1Offset = vOffset + delta - k2;
                if (k1Offset >= 0 && k1Offset < vLength && at(v1, k1Offset) != -1) {
                    const long x1 = at(v1, k1Offset);
                    // k1Offset - vOffset is the forward diagonal, so this is x1 - k1, the y
                    // belonging to the stored x1.
                    const long y1 = vOffset + x1 - k1Offset;
                    if (x1 >= n1 - x2) {
                        return bisectSplit(a, b, static_cast<std::size_t>(x1), static_cast<std::size_t>(y1),
                                           limit);
                    }
                }
            }
        }
    }
    // Apart from the time limit, the loop also ends here when the searches never met: then all n1
    // + n2 edits are needed, the texts have no character in common, and replacing everything is
    // the exact answer.
    return {{Operation::Delete, U32(a)}, {Operation::Insert, U32(b)}};
}

struct HalfMatch {
    View aHead, aTail, bHead, bTail, common;
};

// Does a stretch of the shorter text, seeded at `i` in the longer one, cover at least half the
// longer text? Gives the five parts: longer head/tail, shorter head/tail, the common middle.
std::optional<HalfMatch> halfMatchAt(View longText, View shortText, std::size_t i, const Limit& limit) {
    // A quarter of the longer text. The caller makes sure of at least 4 characters, so the seed is
    // never empty.
    const View seed = longText.substr(i, longText.size() / 4);
    std::size_t bestLength = 0;
    HalfMatch best;
    PatternSearch search(seed);
    std::size_t j = search.next(shortText);
    // Repetitive text can hold the seed at nearly every position: the time limit bounds the walk.
    while (j != View::npos && !limit.expired()) {
        // From each place of the seed the match grows forward through prefix and backward through
        // suffix. The forward part starts at the seed itself, so it already includes the seed's
        // length.
        const std::size_t prefix = commonPrefix(longText.substr(i), shortText.substr(j));
        const std::size_t suffix = commonSuffix(longText.substr(0, i), shortText.substr(0, j));
        if (bestLength < suffix + prefix) {
            bestLength = suffix + prefix;
            best.common = shortText.substr(j - suffix, suffix + prefix);
            best.aHead = longText.substr(0, i - suffix);
            best.aTail = longText.substr(i + prefix);
            best.bHead = shortText.substr(0, j - suffix);
            best.bTail = shortText.substr(j + prefix);
        }
        j = search.next(shortText);
    }
    // With no match bestLength is 0 and fails this test, since the longer text is not empty; the
    // unfilled `best` is never handed out.
    if (bestLength * 2 >= longText.size()) {
        return best;
    }
    return std::nullopt;
}

// Splits the problem at a long common stretch. Only with a time limit: the split can give a
// slightly longer script than the optimum.
std::optional<HalfMatch> halfMatch(View a, View b, const Limit& limit) {
    if (!limit.limited) {
        return std::nullopt;
    }
    const bool aLonger = a.size() > b.size();
    const View longText = aLonger ? a : b;
    const View shortText = aLonger ? b : a;
    // Below 4 characters the seed would be empty, and a text shorter than half the longer one
    // can't contain a stretch of the required length.
    if (longText.size() < 4 || shortText.size() * 2 < longText.size()) {
        return std::nullopt;
    }
    // A common stretch of half the longer text covers its second quarter or its third, wherever it
    // starts, so two seeds suffice. For 100 characters they are 25 to 49 and 50 to 74.
    const auto hm1 = halfMatchAt(longText, shortText, (longText.size() + 3) / 4, limit);
    const auto hm2 = halfMatchAt(longText, shortText, (longText.size() + 1) / 2, limit);
    if (!hm1 && !hm2) {
        return std::nullopt;
    }
    HalfMatch hm;
    if (!hm2) {
        hm = *hm1;
    } else if (!hm1) {
        hm = *hm2;
    } else {
        hm = hm1->common.size() > hm2->common.size() ? *hm1 : *hm2;
    }
    // halfMatchAt puts the longer text's parts into the a fields. When `b` is the longer one the
    // pairs are exchanged, or deletions and insertions would swap roles.
    if (aLonger) {
        return hm;
    }
    return HalfMatch{hm.bHead, hm.bTail, hm.aHead, hm.aTail, hm.common};
}

// Line mode: diff the sequences of lines first, then diff each replaced stretch by characters.
Pieces lineMode(View a, View b, const Limit& limit) {
    // Entry 0 is a placeholder, so line numbers start at 1: "x\ny\nx\n" becomes 1, 2, 1. The views
    // and the keys of `index` point into `a` and `b`. Both texts share one table, so equal lines
    // get equal numbers across them.
    std::vector<View> lines{View{}};
    std::unordered_map<View, char32_t> index;
    const auto encode = [&](View text) {
        U32 out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(U'\n', start);
            // A line keeps its line feed, so joining lines gives back the text exactly. A last
            // line without one runs to the end and counts as different from the same line with it.
            end = end == View::npos ? text.size() : end + 1;
            const View line = text.substr(start, end - start);
            auto [it, added] = index.try_emplace(line, static_cast<char32_t>(lines.size()));
            if (added) {
                lines.push_back(line);
            }
            out.push_back(it->second);
            start = end;
        }
        return out;
    };
    const U32 lines1 = encode(a);
    const U32 lines2 = encode(b);

    // diffMain only compares elements, so line numbers serve as well as characters. The false
    // keeps it from entering line mode again with numbers in place of text.
    Pieces diffs = diffMain(lines1, lines2, false, limit);
    for (Piece& piece : diffs) {
        U32 text;
        for (const char32_t id : piece.text) {
            text += lines[id];
        }
        piece.text = std::move(text);
    }
    // Runs after the numbers are turned back into text, as it compares lengths in characters. A
    // lone blank line that happens to match between two replaced stretches is taken into them, so
    // the rediff below sees one larger stretch.
    cleanupSemanticPieces(diffs);

    // Rediff each run of deletions and insertions between two equalities character by character.
    diffs.push_back({Operation::Equal, {}});
    std::size_t pointer = 0;
    std::size_t countDelete = 0;
    std::size_t countInsert = 0;
    U32 textDelete;
    U32 textInsert;
    while (pointer < diffs.size()) {
        switch (diffs[pointer].op) {
        case Operation::Insert:
            ++countInsert;
            textInsert += diffs[pointer].text;
            break;
        case Operation::Delete:
            ++countDelete;
            textDelete += diffs[pointer].text;
            break;
        case Operation::Equal:
            // A run with only deletions or only insertions has nothing to compare and stays as it
            // is. The empty equality added above makes sure that a run at the very end is handled
            // too.
            if (countDelete >= 1 && countInsert >= 1) {
                Pieces sub = diffMain(textDelete, textInsert, false, limit);
                const std::size_t first = pointer - countDelete - countInsert;
                diffs.erase(diffs.begin() + static_cast<long>(first),
                            diffs.begin() + static_cast<long>(pointer));
                diffs.insert(diffs.begin() + static_cast<long>(first), std::make_move_iterator(sub.begin()),
                             std::make_move_iterator(sub.end()));
                // The replacement may have another number of pieces than the run had; this puts
                // pointer back on the equality that closed the run, and the common step then moves
                // past it.
                pointer = first + sub.size();
            }
            countInsert = 0;
            countDelete = 0;
            textDelete.clear();
            textInsert.clear();
            break;
        }
        ++pointer;
    }
    diffs.pop_back();
    return diffs;
}

// The diff of two texts that share neither a first nor a last character.
Pieces compute(View a, View b, bool checkLines, const Limit& limit) {
    // Both texts empty does not occur here: diffMain answers equal texts itself.
    if (a.empty()) {
        return {{Operation::Insert, U32(b)}};
    }
    if (b.empty()) {
        return {{Operation::Delete, U32(a)}};
    }
    const bool aLonger = a.size() > b.size();
    const View longText = aLonger ? a : b;
    const View shortText = aLonger ? b : a;
    // The shorter text lies whole inside the longer: "bcd" against "c" gives a deletion of "b", an
    // equal "c" and a deletion of "d". As the first and last characters differ, both outer runs
    // have some text.
    if (const std::size_t i = findLinear(longText, shortText); i != View::npos) {
        const Operation op = aLonger ? Operation::Delete : Operation::Insert;
        return {{op, U32(longText.substr(0, i))},
                {Operation::Equal, U32(shortText)},
                {op, U32(longText.substr(i + shortText.size()))}};
    }
    // The containment test has just failed, so this single character does not occur in the other
    // text and nothing can be kept.
    if (shortText.size() == 1) {
        return {{Operation::Delete, U32(a)}, {Operation::Insert, U32(b)}};
    }
    if (const auto hm = halfMatch(a, b, limit)) {
        Pieces diffs = diffMain(hm->aHead, hm->bHead, checkLines, limit);
        diffs.push_back({Operation::Equal, U32(hm->common)});
        Pieces tail = diffMain(hm->aTail, hm->bTail, checkLines, limit);
        diffs.insert(diffs.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
        return diffs;
    }
    // Short texts gain little from comparing by lines first, so both must have more than 100 code
    // points. A part cut off by halfMatch still carries the flag and is tested here again by its
    // own size.
    if (checkLines && a.size() > 100 && b.size() > 100) {
        return lineMode(a, b, limit);
    }
    // The last moment to stop, since dtlDiff can't be interrupted once started.
    if (limit.expired()) {
        return {{Operation::Delete, U32(a)}, {Operation::Insert, U32(b)}};
    }
    // Two texts of 724 code points give 1448 * 724 = 1048352, just within the budget of 1048576;
    // at 725 each they go to bisect.
    if ((a.size() + b.size()) * std::min(a.size(), b.size()) <= kDtlBudget) {
        return dtlDiff(a, b);
    }
    return bisect(a, b, limit);
}

// The entry for the whole problem and for each part of it. Two empty texts give an empty list, not
// an empty equality.
Pieces diffMain(View a, View b, bool checkLines, const Limit& limit) {
    if (a == b) {
        if (a.empty()) {
            return {};
        }
        return {{Operation::Equal, U32(a)}};
    }
    // The prefix is taken off before the suffix is measured, so no character is counted in both:
    // for "aba" and "a" the prefix uses up the "a", leaving "ba" and an empty text with no common
    // end.
    const std::size_t prefix = commonPrefix(a, b);
    const View head = a.substr(0, prefix);
    a.remove_prefix(prefix);
    b.remove_prefix(prefix);
    const std::size_t suffix = commonSuffix(a, b);
    const View tail = a.substr(a.size() - suffix);
    a.remove_suffix(suffix);
    b.remove_suffix(suffix);

    Pieces diffs = compute(a, b, checkLines, limit);
    if (!head.empty()) {
        diffs.insert(diffs.begin(), Piece{Operation::Equal, U32(head)});
    }
    if (!tail.empty()) {
        diffs.push_back({Operation::Equal, U32(tail)});
    }
    // Splits leave runs of one kind side by side, and the head or tail may touch another equality;
    // joining them here gives the caller a merged list at each level.
    cleanupMerge(diffs);
    return diffs;
}

bool endsWith(View text, View end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool startsWith(View text, View start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// Joins neighbouring runs of one kind, factors common starts and ends of a deletion and an insertion
// out into the equalities around them, and slides single edits over an equality when that removes it.
void cleanupMerge(Pieces& diffs) {
    // An equality ends each run of edits, so this empty one makes the loop finish a run at the end
    // of the list. It also takes in a common end found there, in which case it stays as a real
    // piece.
    diffs.push_back({Operation::Equal, {}});
    std::size_t pointer = 0;
    std::size_t countDelete = 0;
    std::size_t countInsert = 0;
    U32 textDelete;
    U32 textInsert;
    while (pointer < diffs.size()) {
        switch (diffs[pointer].op) {
        case Operation::Insert:
            ++countInsert;
            textInsert += diffs[pointer].text;
            ++pointer;
            break;
        case Operation::Delete:
            ++countDelete;
            textDelete += diffs[pointer].text;
            ++pointer;
            break;
        case Operation::Equal:
            // More than one edit since the last equality: several of a kind are joined, and a
            // deletion with an insertion is also searched for common ends. Deleting "abc" and
            // inserting "axc" moves "a" to the equality before and "c" to the one after, leaving
            // "b" and "x".
            if (countDelete + countInsert > 1) {
                if (countDelete != 0 && countInsert != 0) {
                    std::size_t common = commonPrefix(textInsert, textDelete);
                    if (common != 0) {
                        const std::size_t before = pointer - countDelete - countInsert;
                        if (before > 0 && diffs[before - 1].op == Operation::Equal) {
                            diffs[before - 1].text += textInsert.substr(0, common);
                        } else {
                            // The run stands at the start of the list, with no equality before it
                            // to take the common text. The new piece shifts everything by one, so
                            // pointer moves along to keep the index sums below right.
                            diffs.insert(diffs.begin(),
                                         Piece{Operation::Equal, textInsert.substr(0, common)});
                            ++pointer;
                        }
                        textInsert.erase(0, common);
                        textDelete.erase(0, common);
                    }
                    common = commonSuffix(textInsert, textDelete);
                    if (common != 0) {
                        diffs[pointer].text =
                            textInsert.substr(textInsert.size() - common) + diffs[pointer].text;
                        textInsert.resize(textInsert.size() - common);
                        textDelete.resize(textDelete.size() - common);
                    }
                }
                Pieces merged;
                if (!textDelete.empty()) {
                    merged.push_back({Operation::Delete, textDelete});
                }
                if (!textInsert.empty()) {
                    merged.push_back({Operation::Insert, textInsert});
                }
                // The whole run is replaced by at most one deletion followed by at most one
                // insertion, and pointer ends just past the closing equality.
                pointer -= countDelete + countInsert;
                diffs.erase(diffs.begin() + static_cast<long>(pointer),
                            diffs.begin() + static_cast<long>(pointer + countDelete + countInsert));
                diffs.insert(diffs.begin() + static_cast<long>(pointer), merged.begin(), merged.end());
                pointer += merged.size() + 1;
            } else if (pointer != 0 && diffs[pointer - 1].op == Operation::Equal) {
                // Two equalities in a row become one. pointer stays, because the erase moves the
                // next piece into its place.
                diffs[pointer - 1].text += diffs[pointer].text;
                diffs.erase(diffs.begin() + static_cast<long>(pointer));
            } else {
                ++pointer;
            }
            countInsert = 0;
            countDelete = 0;
            textDelete.clear();
            textInsert.clear();
            break;
        }
    }
    if (diffs.back().text.empty()) {
        diffs.pop_back();
    }

    // A single edit between two equalities that can slide over one of them, e.g.
    // A<ins>BA</ins>C -> <ins>AB</ins>AC.
    bool changes = false;
    pointer = 1;
    while (diffs.size() >= 2 && pointer < diffs.size() - 1) {
        if (diffs[pointer - 1].op == Operation::Equal && diffs[pointer + 1].op == Operation::Equal) {
            // Copies, because the neighbours are rewritten below. `edit` is a reference into the
            // list and names another piece after an erase, so each branch erases last.
            const U32 previous = diffs[pointer - 1].text;
            const U32 next = diffs[pointer + 1].text;
            U32& edit = diffs[pointer].text;
            if (endsWith(edit, previous)) {
                if (!previous.empty()) {
                    edit = previous + edit.substr(0, edit.size() - previous.size());
                    diffs[pointer + 1].text = previous + next;
                }
                diffs.erase(diffs.begin() + static_cast<long>(pointer - 1));
                changes = true;
            } else if (startsWith(edit, next)) {
                // The mirror case: A<ins>CB</ins>C becomes AC<ins>BC</ins>. The equality after the
                // edit goes into the one before it.
                diffs[pointer - 1].text += next;
                edit = edit.substr(next.size()) + next;
                diffs.erase(diffs.begin() + static_cast<long>(pointer + 1));
                changes = true;
            }
        }
        ++pointer;
    }
    // Each slide removed an equality, which can leave two edits side by side or make another slide
    // possible, so the whole pass runs again until nothing moves.
    if (changes) {
        cleanupMerge(diffs);
    }
}

bool isAlphaNumeric(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

bool isWhitespace(char32_t c) {
    // The information separators 0x1C..0x1F count as white space, as in most text libraries.
    return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F);
}

bool isBlankLineEnd(View text) {
    return endsWith(text, U"\n\n") || endsWith(text, U"\n\r\n");
}

bool isBlankLineStart(View text) {
    return startsWith(text, U"\n\n") || startsWith(text, U"\n\r\n") || startsWith(text, U"\r\n\n") ||
           startsWith(text, U"\r\n\r\n");
}

// How well a boundary between `one` and `two` falls on a natural break: 6 at either end of the
// text, then blank lines, line breaks, ends of sentences, white space, other punctuation, nothing.
int boundaryScore(View one, View two) {
    // The tests run from the best break to the weakest and the first that fits decides, so a full
    // stop before a line feed scores 4, not 3.
    if (one.empty() || two.empty()) {
        return 6;
    }
    const char32_t c1 = one.back();
    const char32_t c2 = two.front();
    // Chinese characters count as letters, so a boundary between two of them scores 0, while one
    // beside a full-width comma scores 1.
    const bool nonAlphaNumeric1 = !isAlphaNumeric(c1);
    const bool nonAlphaNumeric2 = !isAlphaNumeric(c2);
    const bool whitespace1 = nonAlphaNumeric1 && isWhitespace(c1);
    const bool whitespace2 = nonAlphaNumeric2 && isWhitespace(c2);
    const bool lineBreak1 = whitespace1 && (c1 == U'\r' || c1 == U'\n');
    const bool lineBreak2 = whitespace2 && (c2 == U'\r' || c2 == U'\n');
    const bool blankLine1 = lineBreak1 && isBlankLineEnd(one);
    const bool blankLine2 = lineBreak2 && isBlankLineStart(two);
    if (blankLine1 || blankLine2) {
        return 5;
    }
    if (lineBreak1 || lineBreak2) {
        return 4;
    }
    // Punctuation followed by white space stands for the end of a sentence. A space before
    // punctuation does not fit here and scores 2.
    if (nonAlphaNumeric1 && !whitespace1 && whitespace2) {
        return 3;
    }
    if (whitespace1 || whitespace2) {
        return 2;
    }
    if (nonAlphaNumeric1 || nonAlphaNumeric2) {
        return 1;
    }
    return 0;
}

// Slides each single edit between two equalities to the position where its edges fall on the
// best boundaries (e.g. The c<ins>at c</ins>ame. -> The <ins>cat </ins>came.).
void cleanupSemanticLossless(Pieces& diffs) {
    std::size_t pointer = 1;
    while (diffs.size() >= 2 && pointer < diffs.size() - 1) {
        if (diffs[pointer - 1].op == Operation::Equal && diffs[pointer + 1].op == Operation::Equal) {
            U32 equality1 = diffs[pointer - 1].text;
            U32 edit = diffs[pointer].text;
            U32 equality2 = diffs[pointer + 1].text;

            // First shift the edit as far left as possible.
            const std::size_t offset = commonSuffix(equality1, edit);
            if (offset != 0) {
                const U32 common = edit.substr(edit.size() - offset);
                equality1.resize(equality1.size() - offset);
                edit = common + edit.substr(0, edit.size() - offset);
                equality2 = common + equality2;
            }

            // Then step right one character at a time, keeping the best fit.
            U32 bestEquality1 = equality1;
            U32 bestEdit = edit;
            U32 bestEquality2 = equality2;
            int bestScore = boundaryScore(equality1, edit) + boundaryScore(edit, equality2);
            // Stepping right by one keeps both texts the same only while the edit and the equality
            // after it start with the same character. In the example above, " cat" and "cat " both
            // score 2 + 2 = 4, and the later one wins the tie.
            while (!edit.empty() && !equality2.empty() && edit.front() == equality2.front()) {
                equality1 += edit.front();
                edit = edit.substr(1) + equality2.front();
                equality2.erase(0, 1);
                const int score = boundaryScore(equality1, edit) + boundaryScore(edit, equality2);
                // >= prefers trailing white space on an edit to leading white space.
                if (score >= bestScore) {
                    bestScore = score;
                    bestEquality1 = equality1;
                    bestEdit = edit;
                    bestEquality2 = equality2;
                }
            }

            // The two equalities keep their total length while the edit slides, so at most one of
            // them can be empty here. Only one of the erases below can happen, and pointer can't
            // fall below 0.
            if (diffs[pointer - 1].text != bestEquality1) {
                if (!bestEquality1.empty()) {
                    diffs[pointer - 1].text = bestEquality1;
                } else {
                    diffs.erase(diffs.begin() + static_cast<long>(pointer - 1));
                    --pointer;
                }
                diffs[pointer].text = bestEdit;
                if (!bestEquality2.empty()) {
                    diffs[pointer + 1].text = bestEquality2;
                } else {
                    diffs.erase(diffs.begin() + static_cast<long>(pointer + 1));
                    --pointer;
                }
            }
        }
        ++pointer;
    }
}

void cleanupSemanticPieces(Pieces& diffs) {
    bool changes = false;
    // Positions of the equalities still open to elimination, in rising order. An elimination
    // inserts at the last of them, so the positions before it stay right.
    std::vector<std::size_t> equalities;
    std::optional<U32> lastEquality;
    std::size_t insertions1 = 0;
    std::size_t deletions1 = 0;
    std::size_t insertions2 = 0;
    std::size_t deletions2 = 0;
    // Signed: the walk restarts before the first element after an elimination.
    long pointer = 0;
    while (pointer < static_cast<long>(diffs.size())) {
        const auto at = static_cast<std::size_t>(pointer);
        if (diffs[at].op == Operation::Equal) {
            equalities.push_back(at);
            // What was counted after the previous equality now lies before this one. Insertions
            // and deletions are counted apart because the rule takes the larger of the two on each
            // side, not their sum.
            insertions1 = std::exchange(insertions2, 0);
            deletions1 = std::exchange(deletions2, 0);
            lastEquality = diffs[at].text;
        } else {
            if (diffs[at].op == Operation::Insert) {
                insertions2 += diffs[at].text.size();
            } else {
                deletions2 += diffs[at].text.size();
            }
            // An equality no longer than the edits on both of its sides is eliminated.
            if (lastEquality && !lastEquality->empty() &&
                lastEquality->size() <= std::max(insertions1, deletions1) &&
                lastEquality->size() <= std::max(insertions2, deletions2)) {
                const std::size_t e = equalities.back();
                // The equal text is deleted and inserted again. <del>ab</del>c<ins>de</ins> has 1
                // against 2 on both sides, so "c" goes, and cleanupMerge later makes it
                // <del>abc</del><ins>cde</ins>.
                diffs.insert(diffs.begin() + static_cast<long>(e), Piece{Operation::Delete, *lastEquality});
                diffs[e + 1].op = Operation::Insert;
                equalities.pop_back();
                // The previous equality must be looked at again.
                if (!equalities.empty()) {
                    equalities.pop_back();
                }
                // The edits have grown, so an earlier equality may now be short enough too. The
                // walk resumes just after the equality before that one, or with -1 at the first
                // piece once the common step has added one.
                pointer = equalities.empty() ? -1 : static_cast<long>(equalities.back());
                insertions1 = deletions1 = insertions2 = deletions2 = 0;
                lastEquality.reset();
                changes = true;
            }
        }
        ++pointer;
    }

    // Eliminated equalities left several edits side by side. They must be joined first, since
    // cleanupSemanticLossless only moves an edit that stands between two equalities.
    if (changes) {
        cleanupMerge(diffs);
    }
    cleanupSemanticLossless(diffs);

    // Overlaps between a deletion and the insertion after it become equalities when the overlap is
    // at least half of either edit, e.g. <del>abcxxx</del><ins>xxxdef</ins> ->
    // <del>abc</del>xxx<ins>def</ins> and <del>xxxabc</del><ins>defxxx</ins> ->
    // <ins>def</ins>xxx<del>abc</del>.
    std::size_t p = 1;
    while (p < diffs.size()) {
        if (diffs[p - 1].op == Operation::Delete && diffs[p].op == Operation::Insert) {
            const U32 deletion = diffs[p - 1].text;
            const U32 insertion = diffs[p].text;
            const std::size_t overlap1 = commonOverlap(deletion, insertion);
            const std::size_t overlap2 = commonOverlap(insertion, deletion);
            // The end of the deletion against the start of the insertion keeps their order; the
            // other way round the insertion has to come first. The larger overlap wins, and a tie
            // keeps the order.
            if (overlap1 >= overlap2) {
                if (overlap1 * 2 >= deletion.size() || overlap1 * 2 >= insertion.size()) {
                    diffs.insert(diffs.begin() + static_cast<long>(p),
                                 Piece{Operation::Equal, insertion.substr(0, overlap1)});
                    diffs[p - 1] = {Operation::Delete, deletion.substr(0, deletion.size() - overlap1)};
                    diffs[p + 1] = {Operation::Insert, insertion.substr(overlap1)};
                    ++p;
                }
            } else if (overlap2 * 2 >= deletion.size() || overlap2 * 2 >= insertion.size()) {
                diffs.insert(diffs.begin() + static_cast<long>(p),
                             Piece{Operation::Equal, deletion.substr(0, overlap2)});
                diffs[p - 1] = {Operation::Insert, insertion.substr(0, insertion.size() - overlap2)};
                diffs[p + 1] = {Operation::Delete, deletion.substr(overlap2)};
                ++p;
            }
            // The insertion just handled can't be the deletion of another pair, so it is stepped
            // over; the ++p in the branches above accounts for the added equality.
            ++p;
        }
        ++p;
    }
}

} // namespace

// A timeout of 0 or less means no limit, which also turns off halfMatch and its possibly longer
// scripts. lineMode takes effect only where compute finds both texts long enough. With a limit the
// call may run slightly over, as a small stretch already given to dtl is finished first.
QList<Diff> diff(const QString& from, const QString& to, int timeoutMs, bool lineMode) {
    Limit limit;
    if (timeoutMs > 0) {
        limit.limited = true;
        limit.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    const U32 a = toCodePoints(from);
    const U32 b = toCodePoints(to);
    return toDiffs(diffMain(a, b, lineMode, limit));
}

// Works on a copy in code points and writes it back, so lengths are compared in whole characters
// and an overlap can't cut a surrogate pair.
void cleanupSemantic(QList<Diff>& diffs) {
    Pieces pieces = toPieces(diffs);
    cleanupSemanticPieces(pieces);
    diffs = toDiffs(pieces);
}

// Equal and deleted runs in order make up the text the diff started from; for an unchanged result
// of diff that is `from`, unit for unit.
QString sourceText(const QList<Diff>& diffs) {
    QString out;
    for (const Diff& d : diffs) {
        if (d.operation != Operation::Insert) {
            out += d.text;
        }
    }
    return out;
}

// The counterpart: equal and inserted runs in order make up the text the diff leads to. The
// semantic clean-up moves run borders but leaves both joined texts as they were.
QString targetText(const QList<Diff>& diffs) {
    QString out;
    for (const Diff& d : diffs) {
        if (d.operation != Operation::Delete) {
            out += d.text;
        }
    }
    return out;
}

} // namespace TextDiff
