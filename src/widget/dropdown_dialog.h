#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class OverlayHost;

class QWidget;

// A drop-down list attached under an element. A tap on a row closes the list, then calls back
// with the row's index; a click outside closes it and calls nothing. `selectedIndex` outside the
// list marks no row.
struct DropdownDialog {
    QWidget* target = nullptr;
    int selectedIndex = -1;
    int rowHeight = 40;
    int width = 150;
    int visibleRows = 6;
    QStringList items;
    std::function<void(int)> callback;

    // Shows the list on `host`; the overlay entry.
    quint64 show(OverlayHost& host) const;

    // Room around the list for its shadow.
    static constexpr int outerMargin = 10;

    // The list's height: every row, at most `visibleRows` of them.
    static int listHeight(int itemCount, int rowHeight, int visibleRows);
    // The target's corner lifted so that the list fits above the window's bottom edge (never
    // above 0). `windowHeight` is the window's current height.
    static QPoint anchor(QPoint corner, int itemCount, int rowHeight, int visibleRows, int windowHeight);
    // Where the list opens: the selected row first, or the last rows when it is near the end;
    // the top when nothing past row 0 is selected.
    static int initialScroll(int itemCount, int selectedIndex, int rowHeight, int visibleRows);
};
