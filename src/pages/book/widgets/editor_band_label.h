#pragma once

#include "widget/shaped_runs.h"

#include <QColor>
#include <QWidget>

#include <optional>

// A line of the editor's status bar: a short text of which a few places change often (the
// counts with each move of the caret and each second of typing, the times every second). It
// draws its text as a label with the same font and colour would, from runs shaped once (see
// ShapedRuns). A new text repaints only where the runs that changed or moved have their ink, and
// over a page of one plain colour the line paints the band's colour under them itself, so that
// nothing behind it is painted again.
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
    QString text_;
    QColor color_;
    std::optional<QColor> ground_;
    ShapedRuns runs_;
    ShapedRuns::Line pieces_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};
