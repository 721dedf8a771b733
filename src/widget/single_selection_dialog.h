#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class OverlayHost;

// Pick one of a few texts: a field shows the current choice and opens a drop-down of all of them;
// choosing there only changes the field. "确定" closes the dialog and calls back with the chosen
// index; "取消", the cross and the mask call nothing.
struct SingleSelectionDialog {
    QString title;
    QStringList items;
    int selectedIndex = 0;
    std::function<void(int)> callback;

    quint64 show(OverlayHost& host) const;

    // The drop-down the field opens.
    static constexpr int dropdownWidth = 300;
};
