#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QWidget>

#include <array>
#include <optional>

// A line of the editor's status bar: a short text of which a few places change many times a
// second (the counts on every keystroke, the times every second). It draws its text as a label
// with the same font and colour would, from runs shaped once: every digit is a run of its own,
// and every stretch between digits another. A new text repaints only the runs that changed or
// moved, and over a page of one plain colour the line paints the band's colour under them
// itself, so that nothing behind it is painted again.
class EditorBandLabel : public QWidget {
    Q_OBJECT
public:
    explicit EditorBandLabel(QWidget* parent = nullptr);
    ~EditorBandLabel() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    // The colour under the text, when it is one colour; none lets what lies behind show through.
    void setGround(std::optional<QColor> ground);
    // As wide as the text, as high as a line of the font.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Run {
        // The run's glyphs in their places from its start on the baseline.
        QList<QGlyphRun> glyphs;
        // The glyphs' ink, in the same places.
        QRectF ink;
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    struct Piece {
        QString text;
        Run run;
        qreal x = 0;
    };
    const Run& shaped(const QString& text);
    QList<Piece> lay(const QString& text);
    QRect pieceRect(const Piece& piece) const;

    QString text_;
    QColor color_;
    std::optional<QColor> ground_;
    QHash<QString, Run> runs_;
    struct Digit {
        QString text;
        std::optional<Run> run;
    };
    std::array<Digit, 10> digits_;
    QList<Piece> pieces_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};
