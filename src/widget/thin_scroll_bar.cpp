/*
 * Styles an area's vertical scroll bar with a sheet built from the current placeholder colour, and
 * builds and sets it again at each theme change, because a style sheet holds the colour as fixed
 * text.
 */
#include "widget/thin_scroll_bar.h"

#include "appearance/theme_util.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace {
QString sheet() {
    return QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;margin:0;}"
                          "QScrollBar::handle:vertical{background:%2;border-radius:3px;min-height:30px;}"
                          "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}")
        .arg(ThinScrollBar::width)
        .arg(ThemeUtil::placeholderColor().name(QColor::HexArgb));
}
} // namespace

void ThinScrollBar::apply(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setStyleSheet(sheet());
    // The bar is the connection's context object, so the connection ends with the bar and the
    // lambda never runs on a deleted one.
    QObject::connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, bar,
                     [bar] { bar->setStyleSheet(sheet()); });
}
