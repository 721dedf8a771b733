#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Pick one of a few texts: "确定" closes the dialog and calls back with the chosen index.
struct SingleSelectionDialog {
    QString title;
    QStringList items;
    int selectedIndex = 0;
    std::function<void(int)> callback;

    quint64 show() const;
};
