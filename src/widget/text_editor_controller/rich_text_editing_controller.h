#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The text model of every editor field: text, selection and composing range, positions in UTF-16
// code units, ranges end-exclusive. The model is authoritative: a Qt text widget mirrors it.

struct TextRange {
    int start = -1;
    int end = -1;
    static TextRange empty() { return {}; }
    bool isValid() const { return start >= 0 && end >= 0; }
    bool isCollapsed() const { return start == end; }
    bool operator==(const TextRange&) const = default;
    QString toString() const;
};

struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;
    static TextSelection collapsed(int offset) { return {offset, offset}; }
    int start() const { return std::min(baseOffset, extentOffset); }
    int end() const { return std::max(baseOffset, extentOffset); }
    bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    bool operator==(const TextSelection&) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection;
    TextRange composing;
    bool operator==(const TextEditingValue&) const = default;
};

// One published text change; `oldText` is absent for the first text a controller ever stores.
struct TextChange {
    std::optional<QString> oldText;
    QString newText;
};

enum class AnnotationType { sensitive, searchResult, correction };

// The drawing properties of a highlight. Unset properties are left to whatever lies below.
struct HighlightStyle {
    enum class Underline { solid, wavy };
    std::optional<QColor> background;
    std::optional<QColor> underlineColor;
    std::optional<Underline> underline;
    std::optional<double> underlineThickness;

    // `other`'s set properties win, the others are kept.
    HighlightStyle merged(const HighlightStyle& other) const;
    bool operator==(const HighlightStyle&) const = default;
    QString toString() const;
};

struct RichTextAnnotation {
    AnnotationType type = AnnotationType::sensitive;
    TextRange range;
    std::optional<HighlightStyle> style;
    int index = -1;

    RichTextAnnotation copyWith(TextRange newRange, const std::optional<HighlightStyle>& newStyle) const;
    bool operator<(const RichTextAnnotation& other) const { return range.start < other.range.start; }
    // Range and style only: two layers are "the same" when these forms agree.
    QString toString() const;
    bool sameForm(const RichTextAnnotation& other) const {
        return range == other.range && style == other.style;
    }

    // Every occurrence of every non-empty word (one word's occurrences never overlap), sorted by
    // start, an occurrence starting inside the previous kept one dropped (at equal starts the word
    // earlier in the list wins), numbered 0..n-1. One pass over the text for the whole list.
    static QList<RichTextAnnotation> matchWordList(const QString& text,
                                                   const std::optional<HighlightStyle>& style,
                                                   AnnotationType type, const QStringList& words);
    // The same result for `newText`, given `oldHits` = matchWordList(oldText, style, type, words):
    // only the paragraphs an edit touched are searched again when no word holds a line break
    // (then no hit crosses one, and each paragraph's hits depend on that paragraph alone).
    static QList<RichTextAnnotation> rematchWordList(const QString& oldText,
                                                     const QList<RichTextAnnotation>& oldHits,
                                                     const QString& newText,
                                                     const std::optional<HighlightStyle>& style,
                                                     AnnotationType type, const QStringList& words);
};

// One piece of the displayed text and how it is drawn; no style means the field's base style.
struct TextRun {
    int start = 0;
    int length = 0;
    std::optional<HighlightStyle> style;
    bool operator==(const TextRun&) const = default;
};

// What the field draws: plain text (with the composing underline) or the runs of the layers.
struct RichTextDisplay {
    bool highlighted = false;
    std::vector<TextRun> runs;
};

class RichTextEditingController : public QObject {
    Q_OBJECT
public:
    // Backgrounds of the current item of each layer (alpha 0.6 × 255, rounded).
    static constexpr int currentAlpha = 153;
    static QColor searchColor() { return QColor(0x00, 0x99, 0xFF); }
    static QColor sensitiveColor() { return QColor(255, 152, 0); }
    static QColor correctionColor() { return QColor(255, 82, 82); }

    explicit RichTextEditingController(const QString& text = {}, QObject* parent = nullptr);

    const TextEditingValue& value() const { return value_; }
    const QString& text() const { return value_.text; }
    const TextSelection& selection() const { return value_.selection; }
    const std::optional<QString>& lastText() const { return lastText_; }

    // Every way of changing the field goes through here: a changed text is published first
    // (textChange), then the value is stored and `valueChanged` fires when anything differs.
    void setValue(const TextEditingValue& value);
    // A new text with no selection and no composing range.
    void setText(const QString& text);
    void setSelection(const TextSelection& selection);
    void clear() { setText({}); }

    bool isSelectionWithinTextBounds(const TextSelection& selection) const;

    void changeCorrectionAnnotations(int currentIndex,
                                     const std::optional<QList<RichTextAnnotation>>& annotations,
                                     bool enabled);
    void changeSearchAnnotations(bool enabled, int currentIndex,
                                 const std::optional<QList<RichTextAnnotation>>& annotations);
    void
    changeSensitiveAnnotations(int currentIndex, std::optional<bool> isEnableSensitive = std::nullopt,
                               const std::optional<QList<RichTextAnnotation>>& annotations = std::nullopt);

    bool isEnableCorrection() const { return correction_.enabled; }
    bool isEnableSearch() const { return search_.enabled; }
    bool isEnableSensitive() const { return sensitive_.enabled; }
    const std::optional<QList<RichTextAnnotation>>& correctionAnnotations() const { return correction_.list; }
    const std::optional<QList<RichTextAnnotation>>& searchAnnotations() const { return search_.list; }
    QList<RichTextAnnotation> sensitiveAnnotations() const {
        return sensitive_.list.value_or(QList<RichTextAnnotation>{});
    }
    int correctionCurrentIndex() const { return correction_.current; }
    int searchCurrentIndex() const { return search_.current; }
    int sensitiveCurrentIndex() const { return sensitive_.current; }

    // The layers merged into runs; plain when no layer is on or any enabled layer holds a range
    // outside the text (stale until its owner recomputes it).
    RichTextDisplay buildDisplay() const;
    // The same runs cut to [from, to): what a view showing that stretch needs, at a cost that
    // grows with the stretch instead of the whole text.
    RichTextDisplay buildDisplay(int from, int to) const;

    // Counts the changes of the layers (a list, its current item, a layer switched on or off);
    // an edit of the text alone leaves it.
    quint64 layersRevision() const { return layersRevision_; }
    // Where the last range of the enabled layers ends: an edit at or after it moves none of them.
    int layersEnd() const;

Q_SIGNALS:
    void textChange(const TextChange& change);
    void valueChanged();

private:
    struct Layer {
        bool enabled = false;
        std::optional<QList<RichTextAnnotation>> list;
        int current = -1;
        // Measured once when the list is set, since the display is built on every keystroke:
        // whether every range has 0 <= start <= end, the largest end, and whether each range
        // starts at or after the end of the one before it.
        bool wellFormed = true;
        int maxEnd = 0;
        bool disjoint = true;
        void setList(const std::optional<QList<RichTextAnnotation>>& annotations);
    };
    static bool sameForms(const std::optional<QList<RichTextAnnotation>>& a,
                          const std::optional<QList<RichTextAnnotation>>& b);
    bool hasInvalidRange(const Layer& layer) const;

    TextEditingValue value_;
    std::optional<QString> lastText_;
    Layer correction_;
    Layer search_;
    Layer sensitive_;
    quint64 layersRevision_ = 0;
};
