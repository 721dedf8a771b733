#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// One row of a popover menu; destructive rows pass the red accent.
struct CustomPopoverMenuItem {
    QString text;
    std::optional<QColor> color;
    QString icon; // asset path, optional
    std::function<void()> action;
};

// A context menu on the overlay: attached under an element, or with its top left corner at a
// window position (a right-click). A click on a row closes the menu, then runs the row's action.
struct CustomPopoverMenu {
    QList<CustomPopoverMenuItem> items;
    QWidget* target = nullptr;
    std::optional<QPoint> windowPosition;
    int itemHeight = 34;
    int width = 85;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show() const;
};
