#include "pages/book/widgets/editor_band_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// How far antialiasing may reach past a glyph's ink box: a repaint of a run takes in this much.
constexpr int overhang = 1;
// Runs kept shaped: the digits and the words between them are a few dozen.
constexpr qsizetype maxRuns = 256;
} // namespace

EditorBandLabel::EditorBandLabel(QWidget* parent)
    : QWidget(parent) {
    // Only the size is the line's own: the family follows the program's font.
    QFont small;
    small.setPixelSize(12);
    setFont(small);
}

EditorBandLabel::~EditorBandLabel() = default;

const EditorBandLabel::Run& EditorBandLabel::shaped(const QString& text) {
    auto at = runs_.find(text);
    if (at != runs_.end())
        return *at;
    if (runs_.size() >= maxRuns) {
        runs_.clear();
        for (Piece& piece : pieces_) // shaped again as they are met
            runs_.insert(piece.text, piece.run);
    }
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Run run;
    run.advance = line.horizontalAdvance();
    run.ascent = line.ascent();
    run.descent = line.descent();
    // Kept as its glyphs in their places: drawing them is less work than drawing the layout.
    run.glyphs = layout.glyphRuns();
    for (QGlyphRun& glyphs : run.glyphs) {
        QList<QPointF> positions = glyphs.positions();
        for (QPointF& at : positions)
            at.ry() -= run.ascent;
        glyphs.setPositions(positions);
        run.ink |= glyphs.boundingRect();
    }
    return *runs_.insert(text, run);
}

QList<EditorBandLabel::Piece> EditorBandLabel::lay(const QString& text) {
    QList<Piece> pieces;
    pieces.reserve(text.size());
    qreal x = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at + 1;
        const char16_t c = text.at(at).unicode();
        const bool ascii = c >= u'0' && c <= u'9';
        if (!text.at(at).isDigit())
            while (end < text.size() && !text.at(end).isDigit())
                ++end;
        Piece piece;
        if (ascii) {
            // Most runs are single digits: each is made and looked up once.
            Digit& digit = digits_[c - u'0'];
            if (!digit.run) {
                digit.text = QString(QChar(c));
                digit.run = shaped(digit.text);
            }
            piece.text = digit.text;
            piece.run = *digit.run;
        } else {
            piece.text = text.mid(at, end - at);
            piece.run = shaped(piece.text);
        }
        piece.x = x;
        x += piece.run.advance;
        pieces.append(std::move(piece));
        at = end;
    }
    return pieces;
}

QRect EditorBandLabel::pieceRect(const Piece& piece) const {
    // Where its glyphs' ink lies, across the whole height: a run of spaces has none. A run drawn
    // again then takes in its neighbours only where their ink comes that close.
    if (piece.run.ink.isEmpty())
        return {};
    const int left = int(std::floor(piece.x + piece.run.ink.left())) - overhang;
    const int right = int(std::ceil(piece.x + piece.run.ink.right())) + overhang;
    return {left, 0, right - left, height()};
}

void EditorBandLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // What it reads, for a screen reader: the line is painted, not a label.
    setAccessibleName(text_);
    QList<Piece> pieces = lay(text);
    qreal ascent = 0;
    qreal descent = 0;
    for (const Piece& piece : std::as_const(pieces)) {
        ascent = std::max(ascent, piece.run.ascent);
        descent = std::max(descent, piece.run.descent);
    }
    if (ascent != ascent_ || descent != descent_) {
        // The baseline moved: every run is drawn somewhere else.
        ascent_ = ascent;
        descent_ = descent;
        pieces_ = std::move(pieces);
        update();
        return;
    }
    // What moved or changed is painted again; a run in the same place with the same text is not.
    QRegion changed;
    for (qsizetype i = 0; i < std::max(pieces.size(), pieces_.size()); ++i) {
        const Piece* before = i < pieces_.size() ? &pieces_[i] : nullptr;
        const Piece* now = i < pieces.size() ? &pieces[i] : nullptr;
        if (before && now && before->text == now->text && before->x == now->x)
            continue;
        if (before)
            changed += pieceRect(*before);
        if (now)
            changed += pieceRect(*now);
    }
    pieces_ = std::move(pieces);
    update(changed);
}

void EditorBandLabel::setTextColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void EditorBandLabel::setGround(std::optional<QColor> ground) {
    setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
    if (ground == ground_)
        return;
    ground_ = ground;
    update();
}

QSize EditorBandLabel::sizeHint() const {
    const qreal advance = pieces_.isEmpty() ? 0 : pieces_.last().x + pieces_.last().run.advance;
    return {int(std::ceil(advance)), fontMetrics().height()};
}

void EditorBandLabel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // A new count asks for a few places apart (its digits): only the runs there are drawn.
    const QRegion& area = event->region();
    if (ground_)
        for (const QRect& rect : area)
            p.fillRect(rect, *ground_);
    if (pieces_.isEmpty())
        return;
    // One baseline for the whole line, centred as a label centres its line.
    const qreal baseline = (height() - (ascent_ + descent_)) / 2 + ascent_;
    p.setPen(color_);
    const QRect bounds = area.boundingRect();
    for (const Piece& piece : std::as_const(pieces_)) {
        const QRect reach = pieceRect(piece);
        if (reach.isEmpty() || reach.left() > bounds.right() || !area.intersects(reach))
            continue;
        for (const QGlyphRun& glyphs : piece.run.glyphs)
            p.drawGlyphRun(QPointF(piece.x, baseline), glyphs);
    }
}

void EditorBandLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        runs_.clear();
        digits_ = {};
        pieces_.clear();
        const QString text = std::exchange(text_, QString());
        ascent_ = descent_ = 0;
        setText(text);
        update();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
