#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class OverlayHost;
class QWidget;

// One row of a popover menu; destructive rows pass the red accent.
struct CustomPopoverMenuItem {
    QString text;
    std::optional<QColor> color;
    QString icon; // asset path, optional
    std::function<void()> action;
};

// A context menu on the overlay: attached under an element, or with its top left corner at a
// window position (a right-click). A click on a row closes the menu, then runs the row's action;
// a click outside closes it and runs nothing.
struct CustomPopoverMenu {
    // Gives the point the card's left edge starts from, from the target's corner and size (both
    // in the overlay's coordinates; zero without a target).
    using PositionFunction = std::function<QPoint(QPoint corner, QSize size)>;

    QList<CustomPopoverMenuItem> items;
    QWidget* target = nullptr;
    // A right-click: the card's top left corner 20 px under this window point.
    std::optional<QPoint> windowPosition;
    int itemHeight = 34;
    int width = 85;
    // Moves a menu attached to `target`, for example by (-10, -25) for the header buttons.
    PositionFunction position;

    // Shows the menu on `host`; the overlay entry, 0 without rows.
    quint64 show(OverlayHost& host) const;

    // The room around the card, the card's padding above and below its rows.
    static constexpr int outerMargin = 20;
    static constexpr int verticalPadding = 17;

    // The card's height for this many rows.
    static int cardHeight(int itemCount, int itemHeight) { return itemCount * itemHeight + verticalPadding; }
    // The anchor handed to the overlay: the position function's point moved right by half the
    // width (or the target's corner without one), lifted so that the menu fits in the window.
    static QPoint anchor(QPoint corner, std::optional<QPoint> positioned, int width, int itemCount,
                         int itemHeight, int windowHeight);
};
