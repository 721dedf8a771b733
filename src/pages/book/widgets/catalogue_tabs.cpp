/*
 * Paints a row of text tabs and turns a press on one into a change of the logic's tab index. The
 * fixed width, the painting, the hit test and the accessible names all take their geometry from
 * tabRects(), which is worked out again at each call, so they agree on where a tab lies.
 */
#include "pages/book/widgets/catalogue_tabs.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "widget/pixel_font.h"

#include <QMouseEvent>
#include <QPainter>

CatalogueTabs::CatalogueTabs(BookMenuLogic* logic)
    : logic_(logic) {
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(tabRects().last().right() + 1);
}

void CatalogueTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        const bool selected = i == logic_->tabIndex();
        p.setFont(pixelFont(font(), 13, selected ? QFont::DemiBold : QFont::Medium));
        p.setPen(selected ? ThemeUtil::titleColor() : ThemeUtil::placeholderColor());
        p.drawText(rects[i], Qt::AlignCenter, BookMenuLogic::tabTitles().at(i));
        // center() is in whole pixels: a 61 px wide tab at x 0 has its centre at 30, so the bar
        // runs from 24.5 to 36.5.
        if (selected)
            p.fillRect(QRectF(rects[i].center().x() - 5.5, height() - 10, 12, 2), accentColor());
    }
}

void CatalogueTabs::mousePressEvent(QMouseEvent* event) {
    const auto rects = tabRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position().toPoint()))
            logic_->setTabIndex(i);
}

void CatalogueTabs::resizeEvent(QResizeEvent*) {
    const auto rects = tabRects();
    QList<std::pair<QRect, QString>> named;
    for (int i = 0; i < rects.size(); ++i)
        named.append({rects[i], BookMenuLogic::tabTitles().at(i)});
    tabNames_.place(named);
}

QList<QRect> CatalogueTabs::tabRects() const {
    // Each tab is measured in the selected weight, so choosing another one does not shift the row.
    QFontMetrics fm(pixelFont(font(), 13, QFont::DemiBold));
    QList<QRect> out;
    int x = 0;
    for (const auto& title : BookMenuLogic::tabTitles()) {
        const int w = fm.horizontalAdvance(title) + 24;
        // The 24 leaves 12 px on either side of the centred title; while the widget has no height,
        // 44 is used.
        out << QRect(x, 0, w, height() > 0 ? height() : 44);
        x += w;
    }
    return out;
}
