#pragma once

#include "widget/named_parts.h"

#include <QList>
#include <QWidget>

class BookMenuLogic;

// The catalogue header's tabs: labels sized to their text, the selected one bold with a 12 x 2 bar
// in the accent 8 px above the bottom. Each tab is named by its title for assistive tools.
class CatalogueTabs : public QWidget {
public:
    explicit CatalogueTabs(BookMenuLogic* logic);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QRect> tabRects() const;

    BookMenuLogic* logic_;
    NamedParts tabNames_{this};
};
