#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class MouseHover;
class QHBoxLayout;
class QVBoxLayout;
class ThemedLabel;

// The title of the shelf view that is showing ("码字台", "书籍回收站"): the text in its colour
// with a short gradient bar 2 px under the text's box.
class ShelfTabTitle : public QWidget {
public:
    struct Style {
        int pixelSize = 18;
        std::function<QColor()> color;
        int textTop = 0;
        // The height of the text's box; 0 takes the font's.
        int textHeight = 0;
        int barWidth = 30;
        qreal barHeight = 4;
    };
    ShelfTabTitle(const QString& text, Style style);

    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Style style_;
};

// A link to another shelf view: `label` in a hover box with the hand cursor, 4 px wider than the
// text and 30 px high.
MouseHover* makeShelfTabLink(ThemedLabel* label);

// The 100 px header of a shelf tab, added to the page's `column`: `tabs` from the left, then a
// stretch. The page adds its controls to the answered row, at the right edge.
QHBoxLayout* addShelfTabHeader(QVBoxLayout* column, const QMargins& margins, int spacing,
                               const QList<QWidget*>& tabs);
