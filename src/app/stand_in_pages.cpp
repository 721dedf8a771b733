#include "app/stand_in_pages.h"

#include "appearance/theme_util.h"
#include "platform/package_util.h"
#include "platform/pc_screen_util.h"
#include "platform/platform_util.h"
#include "widget/window_title_bar.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
QString appName() {
    return PackageUtil::instance().isInitialized() ? PackageUtil::instance().appName()
                                                   : QStringLiteral("青简");
}

void paintPage(QWidget* page, const QString& text) {
    QPainter p(page);
    p.fillRect(page->rect(), ThemeUtil::pageBgColor());
    QFont f = page->font();
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(ThemeUtil::subtitleColor());
    p.drawText(page->rect(), Qt::AlignCenter, text);
}
} // namespace

StandInMainPage::StandInMainPage(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!PlatformUtil::isWindows7)
        column->addWidget(new WindowTitleBar(appName()));
    column->addStretch();
}

void StandInMainPage::paintEvent(QPaintEvent*) {
    paintPage(this, appName());
}

void StandInMainPage::resizeEvent(QResizeEvent*) {
    PcScreenUtil::instance().windowSize = window()->size();
}
