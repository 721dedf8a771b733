/*
 * Holds an editor's text and selection together with three layers of marked ranges, and turns them
 * into styled runs for display. setValue() takes in text and selection, the change...Annotations()
 * methods replace the layers, and valueChanged is emitted only when something differs. The word
 * matching functions make the lists of ranges, from the whole text or from just the paragraphs
 * that changed. buildDisplay() lays the enabled layers over a stretch of text. Ranges are not
 * moved when the text changes, so whoever sets a text must supply fitting layers as well.
 */
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include "widget/text_editor_controller/text_span.h"
#include "widget/text_editor_controller/word_matcher.h"

#include <algorithm>
#include <ranges>

QString TextRange::toString() const {
    return QStringLiteral("TextRange(start: %1, end: %2)").arg(start).arg(end);
}

// Field by field, what `other` sets wins and what it leaves unset shows through: a wavy underline
// merged over a yellow background keeps both.
HighlightStyle HighlightStyle::merged(const HighlightStyle& other) const {
    HighlightStyle out = *this;
    if (other.background)
        out.background = other.background;
    if (other.underlineColor)
        out.underlineColor = other.underlineColor;
    if (other.underline)
        out.underline = other.underline;
    if (other.underlineThickness)
        out.underlineThickness = other.underlineThickness;
    return out;
}

QString HighlightStyle::toString() const {
    QStringList parts;
    if (background)
        parts << QStringLiteral("background: ") + background->name(QColor::HexArgb);
    if (underlineColor)
        parts << QStringLiteral("underlineColor: ") + underlineColor->name(QColor::HexArgb);
    if (underline)
        parts << (*underline == Underline::wavy ? QStringLiteral("underline: wavy")
                                                : QStringLiteral("underline: solid"));
    if (underlineThickness)
        parts << QStringLiteral("underlineThickness: ") + QString::number(*underlineThickness);
    return QStringLiteral("HighlightStyle(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// No new style means the present one is kept, so a style cannot be removed this way.
RichTextAnnotation RichTextAnnotation::copyWith(TextRange newRange,
                                                const std::optional<HighlightStyle>& newStyle) const {
    return {type, newRange, newStyle ? newStyle : style, index};
}

QString RichTextAnnotation::toString() const {
    return QStringLiteral("Annotation(range:") + range.toString() + QStringLiteral(", style:") +
           (style ? style->toString() : QStringLiteral("null")) + QLatin1Char(')');
}

QList<RichTextAnnotation> RichTextAnnotation::matchWordList(const QString& text,
                                                            const std::optional<HighlightStyle>& style,
                                                            AnnotationType type, const QStringList& words) {
    QList<RichTextAnnotation> out;
    if (text.isEmpty() || words.isEmpty())
        return out;
    const auto hits = WordMatcher::forWords(words)->findKept(text);
    out.reserve(qsizetype(hits.size()));
    // The end is exclusive, so a hit at 3 of length 2 becomes 3 to 5. The index is the list's size
    // before the push, which numbers the hits 0, 1, 2 and so on.
    for (const auto& hit : hits)
        out.push_back({type, {hit.start, hit.start + hit.length}, style, int(out.size())});
    return out;
}

// Searches only the changed paragraphs: hits before them are kept, hits after them are shifted by
// the change in length. `oldHits` must be the hits of the same words in `oldText`, ordered by
// start. The result takes the given style and type throughout, whatever the old hits carried.
QList<RichTextAnnotation> RichTextAnnotation::rematchWordList(const QString& oldText,
                                                              const QList<RichTextAnnotation>& oldHits,
                                                              const QString& newText,
                                                              const std::optional<HighlightStyle>& style,
                                                              AnnotationType type, const QStringList& words) {
    if (oldText.isEmpty() || newText.isEmpty() || words.isEmpty())
        return matchWordList(newText, style, type, words);
    const std::shared_ptr<const WordMatcher> matcher = WordMatcher::forWords(words);
    // A word with a line break in it can reach across the edge of the changed paragraphs, where a
    // partial search would miss it, so the whole text is searched.
    if (matcher->holdsLineBreak())
        return matchWordList(newText, style, type, words);
    // Say a paragraph at 40 to 60 grows by 5: `from` is 40, oldEnd 60, newEnd 65 and delta 5.
    const auto [from, oldEnd, newEnd] = TextSpan::changedParagraphs(oldText, newText);
    const qsizetype delta = newText.size() - oldText.size();

    const auto hits = matcher->findKept(QStringView(newText).mid(from, newEnd - from));
    QList<RichTextAnnotation> out;
    // A long chapter holds hundreds of thousands of hits: the list never grows in steps.
    out.reserve(oldHits.size() + qsizetype(hits.size()));
    for (const RichTextAnnotation& a : oldHits) {
        // Stopping here relies on the order by start; everything from this hit on is either
        // searched again or shifted.
        if (a.range.start >= from)
            break;
        out.push_back({type, a.range, style, 0});
    }
    // The matcher saw only the middle piece, so its positions count from `from`.
    for (const auto& hit : hits)
        out.push_back({type, {int(from) + hit.start, int(from) + hit.start + hit.length}, style, 0});
    for (const RichTextAnnotation& a : oldHits) {
        // Old hits that start inside the changed paragraphs are dropped, as the search above has
        // replaced them.
        if (a.range.start < oldEnd)
            continue;
        // With a delta of 5, a hit at 70 to 72 moves to 75 to 77.
        out.push_back({type, {a.range.start + int(delta), a.range.end + int(delta)}, style, 0});
    }
    // The three parts were added with index 0; numbering them in one go makes the index equal the
    // place in the list, as in matchWordList().
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].index = int(i);
    return out;
}

RichTextEditingController::RichTextEditingController(const QString& text, QObject* parent)
    : QObject(parent) {
    // Written directly and not through setValue(), so construction emits nothing and leaves
    // lastText_ alone.
    value_.text = text;
    sensitive_.setList(QList<RichTextAnnotation>{});
}

void RichTextEditingController::setValue(const TextEditingValue& value) {
    // textChange goes out before value_ is replaced, so its listeners still read the old value
    // here. lastText_ is stored before the signal, so a listener that sets the same text again
    // does not set off a second one.
    if (!lastText_ || *lastText_ != value.text) {
        TextChange change{lastText_, value.text};
        lastText_ = value.text;
        Q_EMIT textChange(change);
    }
    // A moved selection with the same text skips the block above and emits valueChanged alone.
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT valueChanged();
}

void RichTextEditingController::setText(const QString& text) {
    // The old selection is dropped, since its offsets belong to the old text.
    setValue({text, TextSelection{}, TextRange::empty()});
}

void RichTextEditingController::setSelection(const TextSelection& selection) {
    TextEditingValue next = value_;
    next.selection = selection;
    setValue(next);
}

bool RichTextEditingController::isSelectionWithinTextBounds(const TextSelection& selection) const {
    const int length = int(value_.text.size());
    // The place after the last character counts as inside: in a text of 5, offset 5 passes and 6
    // does not.
    return selection.start() <= length && selection.end() <= length;
}

bool RichTextEditingController::sameForms(const std::optional<QList<RichTextAnnotation>>& a,
                                          const std::optional<QList<RichTextAnnotation>>& b) {
    // No list and an empty list count as different.
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const RichTextAnnotation& x, const RichTextAnnotation& y) { return x.sameForm(y); });
}

void RichTextEditingController::changeCorrectionAnnotations(
    int currentIndex, const std::optional<QList<RichTextAnnotation>>& annotations, bool enabled) {
    // Setting the same state again must not cause a redraw, so nothing is stored or emitted unless
    // something differs. `annotations` replaces the list even when it is absent, which clears the
    // layer.
    if (enabled == correction_.enabled && currentIndex == correction_.current &&
        sameForms(annotations, correction_.list))
        return;
    correction_.enabled = enabled;
    correction_.current = currentIndex;
    correction_.setList(annotations);
    // Raised before the signal, so listeners already see the new number.
    ++layersRevision_;
    Q_EMIT valueChanged();
}

void RichTextEditingController::changeSearchAnnotations(
    bool enabled, int currentIndex, const std::optional<QList<RichTextAnnotation>>& annotations) {
    if (enabled == search_.enabled && currentIndex == search_.current && sameForms(annotations, search_.list))
        return;
    search_.enabled = enabled;
    search_.current = currentIndex;
    search_.setList(annotations);
    ++layersRevision_;
    Q_EMIT valueChanged();
}

// Unlike the other two layers, an absent `isEnableSensitive` or `annotations` leaves that part as
// it was; the current index is taken on every call. However many parts change, one signal is
// emitted.
void RichTextEditingController::changeSensitiveAnnotations(
    int currentIndex, std::optional<bool> isEnableSensitive,
    const std::optional<QList<RichTextAnnotation>>& annotations) {
    bool changed = false;
    if (isEnableSensitive && *isEnableSensitive != sensitive_.enabled) {
        sensitive_.enabled = *isEnableSensitive;
        changed = true;
    }
    if (annotations && !sameForms(annotations, sensitive_.list)) {
        sensitive_.setList(annotations);
        changed = true;
    }
    if (currentIndex != sensitive_.current) {
        sensitive_.current = currentIndex;
        changed = true;
    }
    if (changed) {
        ++layersRevision_;
        Q_EMIT valueChanged();
    }
}

// The furthest end of any range in the enabled layers, or 0 when they hold none.
int RichTextEditingController::layersEnd() const {
    int end = 0;
    for (const Layer* layer : {&correction_, &search_, &sensitive_})
        if (layer->enabled && layer->list)
            end = std::max(end, layer->maxEnd);
    return end;
}

// Gathers in one pass what later calls would otherwise walk the list for: whether the ranges are
// well formed, how far they reach, and whether they are in order without overlap.
void RichTextEditingController::Layer::setList(const std::optional<QList<RichTextAnnotation>>& annotations) {
    list = annotations;
    wellFormed = true;
    maxEnd = 0;
    disjoint = true;
    if (!list)
        return;
    int previousEnd = 0;
    // Read through a const list: the list is shared with the caller, and a chapter's hundreds of
    // thousands of hits would otherwise be copied.
    for (const RichTextAnnotation& a : std::as_const(*list)) {
        wellFormed = wellFormed && a.range.start >= 0 && a.range.start <= a.range.end;
        // Touching ranges still count as disjoint: 0 to 3 followed by 3 to 5 passes, 0 to 3
        // followed by 2 to 5 does not.
        disjoint = disjoint && a.range.start >= previousEnd;
        previousEnd = a.range.end;
        maxEnd = std::max(maxEnd, a.range.end);
    }
}

bool RichTextEditingController::hasInvalidRange(const Layer& layer) const {
    if (!layer.enabled || !layer.list)
        return false;
    // The reach is compared with the text as it is now, which may have become shorter since the
    // list was set. A disabled layer is not checked, so its outdated ranges do no harm.
    return !layer.wellFormed || layer.maxEnd > value_.text.size();
}

namespace {
// A cell of the merge: which annotation was laid last and the combined style, interned so that
// runs compare by number.
struct Cell {
    int styleId = -1; // -1: no style
    int index = 0;
    AnnotationType type = AnnotationType::sensitive;
    bool set = false;
};

// Numbers the distinct styles of one buildDisplay() call. Equal styles share a number, and a
// number stays valid because the list only grows.
class StyleTable {
public:
    int intern(const HighlightStyle& style) {
        for (size_t i = 0; i < styles.size(); ++i) {
            if (styles[i] == style)
                return int(i);
        }
        styles.push_back(style);
        return int(styles.size() - 1);
    }
    // The merge of two interned styles, remembered: a layer merges the same pair many times.
    int merge(int below, int above) {
        // -1 stands for no style, so the other side is the result; with both at -1 it stays -1.
        if (above < 0)
            return below;
        if (below < 0)
            return above;
        // Both numbers go into one key, the lower layer in the high half. Order matters, because
        // merging 2 under 5 can differ from 5 under 2.
        const quint64 key = (quint64(quint32(below)) << 32) | quint32(above);
        for (const auto& [k, v] : merges) {
            if (k == key)
                return v;
        }
        const int id = intern(styles[size_t(below)].merged(styles[size_t(above)]));
        merges.emplace_back(key, id);
        return id;
    }
    std::vector<HighlightStyle> styles;
    std::vector<std::pair<quint64, int>> merges;
};
} // namespace

RichTextDisplay RichTextEditingController::buildDisplay() const {
    return buildDisplay(0, int(value_.text.size()));
}

// The runs follow one another from `from` to `to` without gaps, in offsets of the whole text. A
// single orderly layer is turned into runs directly; overlapping ranges or several layers are
// merged character by character. If an enabled layer has a range that does not fit the text, or no
// layer is enabled, the display comes back as constructed.
RichTextDisplay RichTextEditingController::buildDisplay(int from, int to) const {
    RichTextDisplay display;
    if (hasInvalidRange(correction_) || hasInvalidRange(sensitive_) || hasInvalidRange(search_))
        return display;
    if (!correction_.enabled && !sensitive_.enabled && !search_.enabled)
        return display;
    display.highlighted = true;

    // `from` is clamped first and `to` then against it, so a reversed stretch becomes empty. In a
    // text of 10, asking for 8 to 20 gives 8 to 10.
    from = std::clamp(from, 0, int(value_.text.size()));
    to = std::clamp(to, from, int(value_.text.size()));
    const int length = to - from;
    // The strong background of the current hit of its layer.
    const auto markCurrent = [this](TextRun& run, AnnotationType type, int index) {
        std::optional<QColor> current;
        // The index compared is the annotation's own, not its place in the list.
        if (type == AnnotationType::sensitive && index == sensitive_.current)
            current = sensitiveColor();
        else if (type == AnnotationType::searchResult && index == search_.current)
            current = searchColor();
        else if (type == AnnotationType::correction && index == correction_.current)
            current = correctionColor();
        if (current) {
            current->setAlpha(currentAlpha);
            // A hit without a style gets an empty one to carry the background. In a merged style
            // just the background is replaced, so an underline from another layer stays.
            if (!run.style)
                run.style = HighlightStyle{};
            run.style->background = current;
        }
    };

    // One layer with ranges, in order (the sensitive words while the author types): its ranges
    // are the runs, with plain text between them, as the merge below would find them.
    const Layer* only = nullptr;
    int withRanges = 0;
    for (const Layer* layer : {&correction_, &sensitive_, &search_}) {
        if (layer->enabled && layer->list && !layer->list->isEmpty()) {
            only = layer;
            ++withRanges;
        }
    }
    // Without ranges `only` is null, and the whole stretch becomes one plain run. A single layer
    // whose ranges overlap still needs the merge.
    if (withRanges == 0 || (withRanges == 1 && only->disjoint)) {
        int at = from;
        // The range the last run came from, while that run ends where the next may begin.
        const RichTextAnnotation* previous = nullptr;
        if (only) {
            // The binary searches need ends and starts in ascending order, which disjoint,
            // well-formed ranges have. For the stretch 10 to 20 over ranges 2 to 5, 8 to 12 and 20
            // to 25, only 8 to 12 is visited.
            const auto first =
                std::partition_point(only->list->cbegin(), only->list->cend(),
                                     [from](const RichTextAnnotation& a) { return a.range.end <= from; });
            const auto last = std::partition_point(
                first, only->list->cend(), [to](const RichTextAnnotation& a) { return a.range.start < to; });
            // Each range and the plain text before it, and the plain text after the last.
            display.runs.reserve(size_t(2 * (last - first) + 1));
            for (auto a = first; a != last; ++a) {
                // Cut to the stretch: 8 to 12 seen from 10 gives a run of length 2 at 10.
                const int start = std::max(a->range.start, from);
                const int end = std::min(a->range.end, to);
                if (start >= end)
                    continue;
                // Plain text in between ends the chance to extend the last run.
                if (at < start) {
                    display.runs.push_back({at, start - at, std::nullopt});
                    previous = nullptr;
                }
                if (previous && previous->index == a->index && previous->style == a->style) {
                    // One run in the merge too: the same hit in the same look goes on.
                    display.runs.back().length += end - start;
                } else {
                    TextRun run{start, end - start, a->style};
                    markCurrent(run, a->type, a->index);
                    display.runs.push_back(std::move(run));
                }
                previous = &*a;
                at = end;
            }
        }
        // The plain rest: after a range that ends at 12 in a stretch to 20, a run of 8.
        if (at < to)
            display.runs.push_back({at, to - at, std::nullopt});
        return display;
    }

    // One cell for each character of the stretch, where cell 0 is the character at `from`.
    std::vector<Cell> cells(static_cast<size_t>(length));
    StyleTable table;
    auto lay = [&](const Layer& layer) {
        if (!layer.enabled || !layer.list)
            return;
        auto first = layer.list->cbegin();
        auto last = layer.list->cend();
        if (layer.disjoint) {
            // Ranges in order, none overlapping: their ends are in order too, and only those
            // between the first ending after `from` and the first starting at `to` touch the stretch.
            first = std::partition_point(first, last,
                                         [from](const RichTextAnnotation& a) { return a.range.end <= from; });
            last = std::partition_point(first, last,
                                        [to](const RichTextAnnotation& a) { return a.range.start < to; });
        }
        for (const auto& a : std::ranges::subrange(first, last)) {
            const int start = std::max(a.range.start, from);
            const int end = std::min(a.range.end, to);
            // Drops empty ranges, and in an overlapping layer, whose list is walked in full, those
            // outside the stretch.
            if (start >= end)
                continue;
            const int styleId = a.style ? table.intern(*a.style) : -1;
            for (int p = start - from; p < end - from; ++p) {
                Cell& cell = cells[size_t(p)];
                // A new style is merged over the one already there, and a range without a style
                // keeps what lies below. Index and type are always taken from the range laid last,
                // so a search hit on a sensitive word shows both looks but counts as the search
                // hit.
                cell.styleId = (cell.set && cell.styleId >= 0) ? table.merge(cell.styleId, styleId) : styleId;
                cell.index = a.index;
                cell.type = a.type;
                cell.set = true;
            }
        }
    };
    // The order of these calls decides which layer wins where they overlap: search lies over
    // sensitive, and sensitive over correction.
    lay(correction_);
    lay(sensitive_);
    lay(search_);

    auto same = [](const Cell& a, const Cell& b) {
        if (a.set != b.set)
            return false;
        // Uncovered cells are alike whatever else they hold. Covered ones must also share the
        // index, so two touching hits with the same look stay separate runs and one of them can be
        // marked as current.
        return !a.set || (a.styleId == b.styleId && a.index == b.index);
    };
    // Each pass takes the longest stretch of like cells: two plain, two of one hit and one plain
    // give runs of 2, 2 and 1.
    for (int start = 0; start < length;) {
        int end = start + 1;
        while (end < length && same(cells[size_t(end)], cells[size_t(start)]))
            ++end;
        const Cell& first = cells[size_t(start)];
        TextRun run{from + start, end - start, std::nullopt};
        if (first.set) {
            if (first.styleId >= 0)
                run.style = table.styles[size_t(first.styleId)];
            // Marked after the merge, so the current hit's strong background replaces whatever
            // background the layers produced.
            markCurrent(run, first.type, first.index);
        }
        display.runs.push_back(std::move(run));
        start = end;
    }
    return display;
}
