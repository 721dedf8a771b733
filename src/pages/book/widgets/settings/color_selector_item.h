#pragma once

#include "widget/named_parts.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class EditorConfigLogic;

// A settings row of colour circles: a grid of preset colours, 7 a row, and, when an own-colour
// list is given, a second grid whose first cell adds a colour and whose other cells show the own
// colours (right-click "删除颜色"). Colours are "0xAARRGGBB" texts. Each cell is named by its colour
// ("添加颜色" for the add cell) for assistive tools; the row's title is its description.
class ColorSelectorItem : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        QStringList presetColors;
        int selectedPresetIndex = -1;
        std::function<void(int)> onPresetTap;
        std::optional<QStringList> ownColors; // absent: no second grid
        std::optional<int> selectedOwnIndex;
        std::function<void(int)> onOwnTap;
        std::function<void()> onAdd;
        std::function<void(int)> onDelete;
        QColor frameColor;
        EditorConfigLogic* config = nullptr; // the page the title is read over
    };

    static constexpr int columns = 7;
    static constexpr double columnGap = 9;
    static constexpr double rowGap = 18;
    static constexpr double padding = 12;

    explicit ColorSelectorItem(Params params, QWidget* parent = nullptr);
    // Shows new values in place (the view keeps no state of its own).
    void setParams(Params params);
    const Params& params() const { return params_; }

    // Index rules of the own grid: cell 0 adds, cell i shows own colour i - 1.
    static int ownCellCount(int ownColors) { return ownColors + 1; }
    static int ownIndexOfCell(int cell) { return cell - 1; }
    static bool isAddCell(int cell) { return cell == 0; }

    // Cell rectangles in widget coordinates; empty when there is no such cell.
    QRectF presetCellRect(int index) const;
    QRectF ownCellRect(int cell) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        QRectF box;
        QRectF presetGrid;
        QRectF ownGrid; // empty without own colours
        QSizeF cell;
    };
    Layout layoutFor(double width) const;
    static QRectF gridCell(const QRectF& grid, QSizeF cell, int index);
    static double gridHeight(int count, QSizeF cell);
    int presetAt(QPointF pos) const;
    int ownCellAt(QPointF pos) const;
    void nameCells();

    Params params_;
    NamedParts cellNames_{this};
    QPointF pressPos_;
    Qt::MouseButton pressed_ = Qt::NoButton;
};
