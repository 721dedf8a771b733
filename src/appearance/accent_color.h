#pragma once

#include <QColor>

// The accent (ThemeUtil::primaryColor: selected marks, links, active buttons) as a colour to paint
// with; optionally see-through, `opacity` from 0 to 1.
QColor accentColor();
QColor accentColor(qreal opacity);
