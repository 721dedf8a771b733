#pragma once

#include "appearance/theme_util.h"

#include <QPainter>
#include <QWidget>

// A form row with the separator rule along its bottom edge; `height` fixes its height when given.
class RuledRow : public QWidget {
public:
    explicit RuledRow(int height = 0) {
        if (height > 0)
            setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
    }
};
