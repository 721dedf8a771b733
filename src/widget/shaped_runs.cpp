#include "widget/shaped_runs.h"

#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// How far antialiasing may reach past a glyph's ink box.
constexpr int overhang = 1;
// Runs kept shaped: the digits and the words between them are a few dozen.
constexpr qsizetype maxRuns = 256;
constexpr qsizetype maxFonts = 8;
// The places between two pixels a glyph is rasterised for, and a place off every widget.
constexpr int subPixelPlaces = 4;
constexpr qreal farAway = 1 << 14;
} // namespace

std::shared_ptr<ShapedRuns::Shapes> ShapedRuns::shapesFor(const QFont& font) {
    // A few fonts at most: the status line's, the catalogue's.
    static QList<std::shared_ptr<Shapes>> kept;
    for (const auto& shapes : std::as_const(kept))
        if (shapes->font == font)
            return shapes;
    if (kept.size() >= maxFonts)
        kept.removeFirst();
    auto shapes = std::make_shared<Shapes>();
    shapes->font = font;
    kept.append(shapes);
    return shapes;
}

const ShapedRuns::Run& ShapedRuns::shaped(const QString& text) {
    QHash<QString, Run>& runs = shapes_->runs;
    auto at = runs.find(text);
    if (at != runs.end())
        return *at;
    if (runs.size() >= maxRuns)
        runs.clear();
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Run run;
    run.warm = std::make_shared<bool>(false);
    run.advance = line.horizontalAdvance();
    run.ascent = line.ascent();
    run.descent = line.descent();
    // Kept as its glyphs in their places: drawing them is less work than drawing the layout.
    run.glyphs = layout.glyphRuns();
    for (QGlyphRun& glyphs : run.glyphs) {
        QList<QPointF> positions = glyphs.positions();
        for (QPointF& place : positions)
            place.ry() -= run.ascent;
        glyphs.setPositions(positions);
        run.ink |= glyphs.boundingRect();
        const QRawFont font = glyphs.rawFont();
        const QList<quint32> indexes = glyphs.glyphIndexes();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QRectF ink = font.boundingRect(indexes[i]);
            if (ink.isEmpty())
                run.glyphInk.append({0, 0});
            else
                run.glyphInk.append({positions[i].x() + ink.left(), positions[i].x() + ink.right()});
        }
    }
    return *runs.insert(text, run);
}

const ShapedRuns::Digit& ShapedRuns::shapedDigit(char16_t c) {
    Digit& digit = shapes_->digits[c - u'0'];
    if (!digit.run) {
        digit.text = QString(QChar(c));
        digit.run = shaped(digit.text);
    }
    return digit;
}

ShapedRuns::Line ShapedRuns::lay(const QString& text, const QFont& font) {
    if (!shapes_ || font != font_) {
        font_ = font;
        shapes_ = shapesFor(font);
        last_.clear();
    }
    // As many pieces as runs: a digit each, and each stretch between digits.
    qsizetype runs = 0;
    for (qsizetype at = 0; at < text.size(); ++at)
        if (text.at(at).isDigit() || at == 0 || text.at(at - 1).isDigit())
            ++runs;
    Line pieces;
    pieces.reserve(runs);
    qreal x = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at + 1;
        const char16_t c = text.at(at).unicode();
        if (!text.at(at).isDigit())
            while (end < text.size() && !text.at(end).isDigit())
                ++end;
        Piece piece;
        if (c >= u'0' && c <= u'9') {
            // Most runs are single digits: each is made and looked up once.
            const Digit& digit = shapedDigit(c);
            piece.text = digit.text;
            piece.run = *digit.run;
        } else if (const QStringView part = QStringView(text).mid(at, end - at);
                   pieces.size() < last_.size() && last_.at(pieces.size()).text == part) {
            // A line laid again mostly keeps its words where they were: taken from the last one,
            // they are neither copied out of the text nor looked up.
            piece.text = last_.at(pieces.size()).text;
            piece.run = last_.at(pieces.size()).run;
        } else {
            piece.text = part.toString();
            piece.run = shaped(piece.text);
        }
        piece.x = x;
        x += piece.run.advance;
        pieces.append(std::move(piece));
        at = end;
    }
    last_ = pieces;
    return pieces;
}

void ShapedRuns::warm(QPainter& p, const Run& run) {
    // The glyphs a widget paints are rasterised in the widget's own format: another device would
    // warm other glyphs.
    if (!run.warm || *run.warm || !p.device() || p.device()->devType() != QInternal::Widget)
        return;
    *run.warm = true;
    for (int place = 0; place < subPixelPlaces; ++place)
        for (const QGlyphRun& glyphs : run.glyphs)
            p.drawGlyphRun(QPointF(-farAway + qreal(place) / subPixelPlaces, -farAway), glyphs);
}

void ShapedRuns::warmDigits(QPainter& p, const QFont& font) {
    if (!p.device() || p.device()->devType() != QInternal::Widget)
        return;
    ShapedRuns runs;
    runs.font_ = font;
    runs.shapes_ = shapesFor(font);
    Shapes& shapes = *runs.shapes_;
    if (shapes.digitsWarm)
        return;
    shapes.digitsWarm = true;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        warm(p, *runs.shapedDigit(c).run);
}

qreal ShapedRuns::width(const Line& line) {
    return line.isEmpty() ? 0 : line.last().x + line.last().run.advance;
}

qreal ShapedRuns::ascent(const Line& line) {
    qreal most = 0;
    for (const Piece& piece : line)
        most = std::max(most, piece.run.ascent);
    return most;
}

qreal ShapedRuns::descent(const Line& line) {
    qreal most = 0;
    for (const Piece& piece : line)
        most = std::max(most, piece.run.descent);
    return most;
}

qreal ShapedRuns::centredBaseline(const Line& line, qreal top, qreal height) {
    const qreal above = ascent(line);
    return top + (height - (above + descent(line))) / 2 + above;
}

QRect ShapedRuns::inkRect(const Piece& piece, qreal left, int top, int height) {
    if (piece.run.ink.isEmpty())
        return {};
    const int from = int(std::floor(left + piece.x + piece.run.ink.left())) - overhang;
    const int to = int(std::ceil(left + piece.x + piece.run.ink.right())) + overhang;
    return {from, top, to - from, height};
}

QRegion ShapedRuns::changedInk(const Line& before, qreal beforeLeft, const Line& now, qreal nowLeft, int top,
                               int height) {
    QRegion changed;
    for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i) {
        const Piece* old = i < before.size() ? &before[i] : nullptr;
        const Piece* fresh = i < now.size() ? &now[i] : nullptr;
        if (old && fresh && old->text == fresh->text && beforeLeft + old->x == nowLeft + fresh->x)
            continue;
        if (old)
            changed += inkRect(*old, beforeLeft, top, height);
        if (fresh)
            changed += inkRect(*fresh, nowLeft, top, height);
    }
    return changed;
}

void ShapedRuns::draw(QPainter& p, const Line& line, qreal left, qreal baseline, const QRegion* only) {
    const QRect bounds = only ? only->boundingRect() : QRect();
    // The glyphs of neighbouring pieces in one font are drawn as one run: each run drawn costs a
    // font lookup and a few allocations, and most pieces are a single digit.
    QGlyphRun batch;
    QList<quint32> indexes;
    QList<QPointF> positions;
    const auto drawBatch = [&] {
        if (indexes.isEmpty())
            return;
        batch.setGlyphIndexes(indexes);
        batch.setPositions(positions);
        p.drawGlyphRun(QPointF(left, baseline), batch);
        indexes.clear();
        positions.clear();
    };
    // A glyph is drawn when its ink, a pixel wider for antialiasing, reaches into `only`: the
    // words beside a changed digit are mostly drawn in part, their other glyphs lying outside.
    const auto reaches = [&](qreal x, const std::pair<qreal, qreal>& ink) {
        if (ink.second <= ink.first)
            return false;
        const int from = int(std::floor(x + ink.first)) - overhang;
        const int to = int(std::ceil(x + ink.second)) + overhang;
        return from <= bounds.right() &&
               only->intersects(QRect(from, bounds.top(), to - from, bounds.height()));
    };
    for (const Piece& piece : line) {
        if (only) {
            const QRect reach = inkRect(piece, left, bounds.top(), bounds.height());
            if (reach.isEmpty() || reach.left() > bounds.right() || !only->intersects(reach))
                continue;
        }
        warm(p, piece.run);
        qsizetype inkAt = 0;
        for (const QGlyphRun& glyphs : piece.run.glyphs) {
            const QList<quint32> glyphIndexes = glyphs.glyphIndexes();
            const QList<QPointF> places = glyphs.positions();
            const qsizetype first = inkAt;
            inkAt += glyphIndexes.size();
            const auto drawn = [&](qsizetype i) {
                return !only || reaches(left + piece.x, piece.run.glyphInk.at(first + i));
            };
            qsizetype i = 0;
            while (i < glyphIndexes.size() && !drawn(i))
                ++i;
            if (i == glyphIndexes.size())
                continue;
            if (!indexes.isEmpty() &&
                (glyphs.rawFont() != batch.rawFont() || glyphs.flags() != batch.flags()))
                drawBatch();
            if (indexes.isEmpty()) {
                batch.setRawFont(glyphs.rawFont());
                batch.setFlags(glyphs.flags());
            }
            for (; i < glyphIndexes.size(); ++i) {
                if (!drawn(i))
                    continue;
                indexes.append(glyphIndexes[i]);
                positions.append(places[i] + QPointF(piece.x, 0));
            }
        }
    }
    drawBatch();
}
