#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QPainter;
class QRegion;

// Short lines of text repainted often with a few places changed (counts, times), drawn from runs
// shaped once: every ASCII digit is a run of its own, every stretch between digits another. A
// new count shapes nothing, where drawing the line as text shapes all of it again, its Chinese
// characters looked up in the fallback fonts each time. Drawn, the line looks exactly as
// QPainter::drawText draws it (the line's texts have no kerning across a digit).
class ShapedRuns {
public:
    struct Run {
        // The run's glyphs in their places from its start on the baseline.
        QList<QGlyphRun> glyphs;
        // The glyphs' ink, in the same places.
        QRectF ink;
        // Each glyph's ink from left to right, in the order of `glyphs` and their glyphs; empty
        // (right not past left) for a glyph without ink.
        QList<std::pair<qreal, qreal>> glyphInk;
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
        // Whether its glyphs have been rasterised at every sub-pixel place (see warmDigits);
        // shared by the copies of the run, and made when the run is shaped.
        std::shared_ptr<bool> warm;
    };
    struct Piece {
        QString text;
        Run run;
        qreal x = 0; // from the line's start
    };
    using Line = QList<Piece>;

    // `text` cut into runs in `font`, placed from 0.
    Line lay(const QString& text, const QFont& font);
    static qreal width(const Line& line);
    static qreal ascent(const Line& line);
    static qreal descent(const Line& line);
    // The baseline of the line centred in a box from `top`, `height` high, as drawText centres it.
    static qreal centredBaseline(const Line& line, qreal top, qreal height);
    // The pieces with their start at `left` and the baseline at `baseline`; with `only`, the
    // glyphs whose ink reaches into it.
    static void draw(QPainter& p, const Line& line, qreal left, qreal baseline,
                     const QRegion* only = nullptr);
    // A glyph drawn at a place between two pixels where the font never drew it is rasterised
    // first, and a count that keeps changing meets each digit, and moves the words after it, to
    // each of the font's sub-pixel places in its first minutes of typing. Drawn once at all of
    // them where nothing shows, a run is rasterised at once: the digits the first time a line in
    // `font` paints on a widget, every other run the first time `draw` paints it there.
    static void warmDigits(QPainter& p, const QFont& font);
    // Where a piece's ink lies (from `left`), a pixel wider for antialiasing; empty for spaces.
    static QRect inkRect(const Piece& piece, qreal left, int top, int height);
    // Where `now` (starting at `nowLeft`) must be painted over `before` (at `beforeLeft`): the ink
    // of each piece that moved or changed, old and new; a piece in the same place with the same
    // text stays.
    static QRegion changedInk(const Line& before, qreal beforeLeft, const Line& now, qreal nowLeft, int top,
                              int height);

private:
    const Run& shaped(const QString& text);
    static void warm(QPainter& p, const Run& run);

    struct Digit {
        QString text;
        std::optional<Run> run;
    };
    // The runs shaped in one font, shared by every line laid in it: a page opened again, or a
    // second label, shapes nothing its digits and words were shaped for before.
    struct Shapes {
        QFont font;
        QHash<QString, Run> runs;
        std::array<Digit, 10> digits;
        bool digitsWarm = false;
    };
    static std::shared_ptr<Shapes> shapesFor(const QFont& font);
    // The run of the ASCII digit `c` in this font, shaped the first time it is asked for.
    const Digit& shapedDigit(char16_t c);

    QFont font_;
    std::shared_ptr<Shapes> shapes_;
    // The line laid last, in the same font.
    Line last_;
};
