#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A drop-down list attached under an element. A tap on a row closes the list, then calls back
// with the row's index. `selectedIndex` outside the list marks no row.
struct DropdownDialog {
    QWidget* target = nullptr;
    int selectedIndex = -1;
    int rowHeight = 40;
    int width = 150;
    int visibleRows = 6;
    QStringList items;
    std::function<void(int)> callback;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show() const;
};
