#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>

// A one-line text with marked parts highlighted: "⟦" opens and "⟧" closes a highlighted part,
// and the marks of a pair are not shown. Cut with an ellipsis when too long.
class HighlightedTextWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr QChar openMark = QChar(0x27E6);
    static constexpr QChar closeMark = QChar(0x27E7);

    // The colour is asked for at every paint, so the text follows the appearance.
    struct Style {
        int pixelSize = 10;
        std::function<QColor()> color;
    };
    struct Run {
        QString text;
        bool highlighted = false;
        bool operator==(const Run&) const = default;
    };

    // The runs of a marked text. A "⟧" closes the nearest "⟦" before it; a mark without its
    // partner (a chapter's own text may hold these characters) stays as plain text.
    static QList<Run> splitRuns(const QString& markedText);

    HighlightedTextWidget(const QString& markedText, Style normalStyle, Style highlightStyle,
                          QWidget* parent = nullptr);

    const QList<Run>& runs() const { return runs_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Run> runs_;
    Style normal_;
    Style highlight_;
};
