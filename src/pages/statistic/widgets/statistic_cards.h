#pragma once

#include "entity/statistic_entity.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

// A rounded card in the container colour with a soft shadow; its content sits inside the
// padding. Colours are read at paint time.
class StatisticCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 15;
    static constexpr int radius = 8;

    explicit StatisticCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line of text in runs of their own colour, cut with an ellipsis where it is too narrow.
class StatisticTextLine : public QWidget {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;
    struct Run {
        QString text;
        ColorSource color;
        int pixelSize = 0; // 0: the line's own size
    };

    explicit StatisticTextLine(int pixelSize, QWidget* parent = nullptr);

    void setRuns(QList<Run> runs);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontOf(const Run& run) const;
    int lineHeight() const;

    QList<Run> runs_;
};

// Colours of the cards' texts, read at paint time.
namespace StatisticColors {
QColor label(); // grey: labels and units
QColor value(); // the numbers
QColor disabledDay();
} // namespace StatisticColors

// A period's card: its name in the accent colour in a fixed column, then characters, duration
// and speed.
class StatisticPeriodCard : public StatisticCard {
    Q_OBJECT
public:
    static constexpr int labelColumnWidth = 52;

    StatisticPeriodCard(const QString& label, QWidget* parent = nullptr);

    void setRow(const StatisticEntity& row);
    QString wordLine() const;
    QString timeLine() const;
    QString speedLine() const;

private:
    StatisticTextLine* words_;
    StatisticTextLine* time_;
    StatisticTextLine* speed_;
};

// A card of columns, each a label in the accent colour over a value with its units.
class StatisticInfoCard : public StatisticCard {
    Q_OBJECT
public:
    static constexpr int valuePixelSize = 20;
    static constexpr int unitPixelSize = 13;

    explicit StatisticInfoCard(const QStringList& labels, QWidget* parent = nullptr);

    // Runs alternate value and unit: "12", " 时 ", "5", " 分".
    void setValue(int column, const QStringList& valueAndUnits);
    QString valueText(int column) const;

private:
    QList<StatisticTextLine*> values_;
};
