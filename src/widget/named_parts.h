#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <utility>

class QWidget;

// Named stand-ins over the parts a widget paints (cells of a grid, tabs, rows): one child per part
// that clicks pass through, named by what the part shows, so that assistive tools read each part
// and can point at it.
class NamedParts {
public:
    explicit NamedParts(QWidget* owner)
        : owner_(owner) {}
    // One name per part rectangle (in the owner's coordinates); stand-ins left over are hidden.
    void place(const QList<std::pair<QRect, QString>>& parts);

private:
    QWidget* owner_;
    QList<QWidget*> marks_;
};
