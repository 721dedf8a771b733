/*
 * Chooses text colours that stay readable on the editor's bands. readableOnBand shifts a wanted
 * colour toward the title colour until it contrasts enough with the band's fill combined with the
 * page, and quietText applies that to the theme's subtitle colour. Nothing is cached here, so each
 * call works from the current theme and configuration.
 */
#include "pages/book/logics/editor_band_colors.h"

#include "appearance/theme_util.h"
#include "base/color_util.h"
#include "pages/book/logics/editor_config_logic.h"

#include <QPointer>

namespace EditorBars {
QColor bandFill(EditorConfigLogic* config) {
    QColor fill = ThemeUtil::isDarkMode() ? QColor(0xFF292C33) : QColor(Qt::white);
    fill.setAlphaF(config ? float(config->adjustableSidebarOpacity()) : 1.0f);
    return fill;
}

QColor readableOnBand(EditorConfigLogic* config, const QColor& preferred) {
    if (!config || ThemeUtil::isDarkMode() || config->isNormalBgStyle())
        return preferred;
    const QColor title = ThemeUtil::titleColor();
    // The page's plain colour, or the colour a built-in picture stands for.
    const QStringList* colours = config->bgType() == 0   ? &EditorConfigLogic::bgColorList()
                                 : config->bgType() == 1 ? &EditorConfigLogic::bgImageColorList()
                                                         : nullptr;
    const int index = config->bgIndex();
    // Without a known page colour there is nothing to measure against, so the title colour is
    // taken.
    if (!colours || index < 0 || index >= colours->size())
        return title;
    const QColor page = EditorConfigLogic::parseColor(colours->at(index));
    if (!page.isValid() || page.alpha() == 0)
        return title;
    const QColor ground = ColorUtil::composite(bandFill(config), page);
    // 4.5:1 reads; the aim is higher because a picture's shades stray from the colour it stands for.
    constexpr double readable = 5.5;
    // Starts at the preferred colour itself and moves by tenths; the first mix that reaches the
    // ratio wins, which keeps the shift small. After nine tenths the title colour is returned
    // unmeasured.
    for (int step = 0; step < 10; ++step) {
        const double t = step / 10.0;
        const QColor mixed = QColor::fromRgbF(preferred.redF() + (title.redF() - preferred.redF()) * t,
                                              preferred.greenF() + (title.greenF() - preferred.greenF()) * t,
                                              preferred.blueF() + (title.blueF() - preferred.blueF()) * t);
        if (ColorUtil::contrastRatio(mixed, ground) >= readable)
            return mixed;
    }
    return title;
}

QColor quietText(EditorConfigLogic* config) {
    return readableOnBand(config, ThemeUtil::subtitleColor());
}

std::function<QColor()> quietTextOf(EditorConfigLogic* config) {
    // The function may outlive the config: QPointer then gives null, and the plain subtitle colour
    // comes back.
    return [config = QPointer<EditorConfigLogic>(config)] { return quietText(config); };
}
} // namespace EditorBars
