/*
 * Shows a titled box with a grid of preset colours and, if ownColors is set, a second grid that
 * starts with an add cell and goes on with the user's colours. layoutFor derives the geometry from
 * the width and the parameters, and height, painting, hit tests and accessible names all go
 * through it, so they agree. A press is only remembered; the release finds the cell and calls the
 * matching callback. In the second grid colour i sits in cell i + 1, a shift every user of that
 * grid has to keep.
 */
#include "pages/book/widgets/settings/color_selector_item.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/settings/selector_parts.h"
#include "widget/svg_asset_widget.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double ringWidth = 1.5;
} // namespace

ColorSelectorItem::ColorSelectorItem(Params params, QWidget* parent)
    : QWidget(parent)
    , params_(std::move(params)) {
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts ask for heightForWidth only if the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    nameCells();
}

void ColorSelectorItem::setParams(Params params) {
    params_ = std::move(params);
    // A different number of colours can change the height, so the layout is told. The names are
    // placed again here because a resize need not follow.
    updateGeometry();
    update();
    nameCells();
}

void ColorSelectorItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    nameCells();
}

void ColorSelectorItem::nameCells() {
    setAccessibleDescription(params_.title);
    QList<std::pair<QRect, QString>> cells;
    // The cells have fractional edges; toAlignedRect gives the smallest whole-pixel rectangle that
    // contains each.
    for (int i = 0; i < params_.presetColors.size(); ++i)
        cells.append({presetCellRect(i).toAlignedRect(),
                      colorName(EditorConfigLogic::parseColor(params_.presetColors[i]))});
    if (params_.ownColors) {
        cells.append({ownCellRect(0).toAlignedRect(), QStringLiteral("添加颜色")});
        for (int i = 0; i < params_.ownColors->size(); ++i)
            cells.append({ownCellRect(i + 1).toAlignedRect(),
                          colorName(EditorConfigLogic::parseColor(params_.ownColors->at(i)))});
    }
    cellNames_.place(cells);
}

double ColorSelectorItem::gridHeight(int count, QSizeF cell) {
    // Division rounded up: if columns were 5, 11 cells would give (11 + 4) / 5 = 3 rows, with two
    // gaps between them. No cells give no rows and a height of 0.
    const int rows = (count + columns - 1) / columns;
    return rows <= 0 ? 0 : rows * cell.height() + (rows - 1) * rowGap;
}

QRectF ColorSelectorItem::gridCell(const QRectF& grid, QSizeF cell, int index) {
    // Cells fill row by row: with 5 columns, index 7 is in row 1, column 2.
    const int row = index / columns, col = index % columns;
    return {grid.left() + col * (cell.width() + columnGap), grid.top() + row * (cell.height() + rowGap),
            cell.width(), cell.height()};
}

ColorSelectorItem::Layout ColorSelectorItem::layoutFor(double width) const {
    Layout l;
    const double inner = std::max(0.0, width - 2 * padding);
    // The columns share what the gaps between them leave. The lower bound of 0 keeps a very narrow
    // widget from getting cells of negative size.
    const double cellW = std::max(0.0, (inner - (columns - 1) * columnGap) / columns);
    l.cell = QSizeF(cellW, cellW / 1.5);
    const double boxTop = SelectorTitle::gridTop(font(), params_.title, width);
    double y = boxTop + padding;
    const double presetH = gridHeight(int(params_.presetColors.size()), l.cell);
    l.presetGrid = QRectF(padding, y, inner, presetH);
    y += presetH;
    // y runs down the box: the second grid follows one row gap below the first, and the box closes
    // one padding below the last grid. Without own colours ownGrid stays empty.
    if (params_.ownColors) {
        y += rowGap;
        const double ownH = gridHeight(ownCellCount(int(params_.ownColors->size())), l.cell);
        l.ownGrid = QRectF(padding, y, inner, ownH);
        y += ownH;
    }
    l.box = QRectF(0, boxTop, width, y + padding - boxTop);
    return l;
}

int ColorSelectorItem::heightForWidth(int width) const {
    // Rounded up with a pixel to spare, so the fractional lower edge is not clipped: a bottom of
    // 131.3 gives 133.
    return int(std::ceil(layoutFor(width).box.bottom())) + 1;
}

QSize ColorSelectorItem::sizeHint() const {
    // The height depends on the width, so the current one is used, with 210 in place of a width of
    // zero.
    const int w = width() > 0 ? width() : 210;
    return {w, heightForWidth(w)};
}

QRectF ColorSelectorItem::presetCellRect(int index) const {
    // An index out of range gives an empty rectangle, which contains no point.
    if (index < 0 || index >= params_.presetColors.size())
        return {};
    const Layout l = layoutFor(width());
    return gridCell(l.presetGrid, l.cell, index);
}

QRectF ColorSelectorItem::ownCellRect(int cell) const {
    if (!params_.ownColors || cell < 0 || cell >= ownCellCount(int(params_.ownColors->size())))
        return {};
    const Layout l = layoutFor(width());
    return gridCell(l.ownGrid, l.cell, cell);
}

int ColorSelectorItem::presetAt(QPointF pos) const {
    // The whole cell counts as a hit, not just its circle. The cell is 1.5 times as wide as high,
    // so a click beside the circle still selects it.
    for (int i = 0; i < params_.presetColors.size(); ++i)
        if (presetCellRect(i).contains(pos))
            return i;
    return -1;
}

int ColorSelectorItem::ownCellAt(QPointF pos) const {
    if (!params_.ownColors)
        return -1;
    for (int i = 0; i < ownCellCount(int(params_.ownColors->size())); ++i)
        if (ownCellRect(i).contains(pos))
            return i;
    return -1;
}

void ColorSelectorItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SelectorTitle::paint(p, font(), params_.title, width(), params_.config);

    const Layout l = layoutFor(width());
    p.setPen(QPen(params_.frameColor, 0.5));
    p.setBrush(Qt::NoBrush);
    // Half of the 0.5 pen lies on each side of the path; the inset of 0.25 keeps the frame inside
    // the box.
    p.drawRoundedRect(l.box.adjusted(0.25, 0.25, -0.25, -0.25), 7.5, 7.5);

    const QColor accent = accentColor();
    const auto circle = [&](const QRectF& cell, const QColor& color, bool selected) {
        const double r = cell.height() / 2;
        const QPointF c = cell.center();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, r, r);
        if (selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(accent, ringWidth));
            // The ring is centred 1.5 outside the circle and is 1.5 thick. For r = 10 it covers
            // 10.75 to 12.25, which leaves a gap of 0.75 around the colour and reaches beyond the
            // cell's height into the space around it.
            p.drawEllipse(c, r + ringWidth, r + ringWidth);
        }
    };
    for (int i = 0; i < params_.presetColors.size(); ++i)
        circle(gridCell(l.presetGrid, l.cell, i), EditorConfigLogic::parseColor(params_.presetColors[i]),
               i == params_.selectedPresetIndex);
    if (!params_.ownColors)
        return;
    const QRectF add = gridCell(l.ownGrid, l.cell, 0);
    const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/add_circle_fill.svg"),
                                               add.height(), accent, devicePixelRatioF());
    if (!icon.isNull()) {
        // The image is measured in device pixels, while drawing uses logical ones: 40 pixels at a
        // ratio of 2 are 20 wide. Centring by the raw size would shift the icon.
        const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawImage(QPointF(add.center().x() - logical.width() / 2, add.center().y() - logical.height() / 2),
                    icon);
    }
    for (int i = 0; i < params_.ownColors->size(); ++i)
        circle(gridCell(l.ownGrid, l.cell, i + 1), EditorConfigLogic::parseColor(params_.ownColors->at(i)),
               params_.selectedOwnIndex && *params_.selectedOwnIndex == i);
}

void ColorSelectorItem::mouseMoveEvent(QMouseEvent* event) {
    const bool overCell = presetAt(event->position()) >= 0 || ownCellAt(event->position()) >= 0;
    setCursor(overCell ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ColorSelectorItem::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position();
    pressed_ = event->button();
}

void ColorSelectorItem::mouseReleaseEvent(QMouseEvent* event) {
    // The remembered button is cleared at every release, so one without its own press does
    // nothing. A left press, then a right press, then a left release is ignored too, because the
    // last press was the right one.
    const Qt::MouseButton button = pressed_;
    pressed_ = Qt::NoButton;
    if (button != event->button())
        return;
    // The cell is the one under the press, so moving away before the release still acts on it.
    const QPointF pos = pressPos_;
    // Copies: a callback may change the settings, which hands this item new parameters.
    const Params params = params_;
    if (button == Qt::LeftButton) {
        // A preset ends the search even when it has no callback.
        if (const int preset = presetAt(pos); preset >= 0) {
            if (params.onPresetTap)
                params.onPresetTap(preset);
            return;
        }
        const int cell = ownCellAt(pos);
        if (cell < 0)
            return;
        if (isAddCell(cell)) {
            if (params.onAdd)
                params.onAdd();
        } else if (params.onOwnTap) {
            params.onOwnTap(ownIndexOfCell(cell));
        }
        return;
    }
    if (button != Qt::RightButton)
        return;
    const int cell = ownCellAt(pos);
    if (cell <= 0) // presets and the add cell have no menu
        return;
    // The callback wants the colour's index: cell 1 is own colour 0, as in the drawing.
    const int index = ownIndexOfCell(cell);
    showSelectorDeleteMenu(this, pos, QStringLiteral("删除颜色"), params.onDelete, index);
}
