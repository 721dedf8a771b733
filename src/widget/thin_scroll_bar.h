#pragma once

class QAbstractScrollArea;

// The studio's slim vertical scroll bar: 6 px wide, no arrow buttons, a rounded handle in the
// placeholder colour over a clear track. It follows the appearance.
class ThinScrollBar {
public:
    static constexpr int width = 6;
    static void apply(QAbstractScrollArea* area);
};
