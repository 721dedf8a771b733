/*
 * Supplies the colours of the light and dark appearance and turns them into a Qt palette and font.
 * The colour getters pass a light and a dark value to pick(), which chooses by the stored flag. A
 * switch stores the flag first, since themeData() reads it back while building the new theme.
 */
#include "appearance/theme_util.h"

#include "base/log_util.h"
#include "settings/hive_util.h"

#include <QGuiApplication>

namespace {
const QString kDarkModeKey = QStringLiteral("isDarkMode");

// Both values are 0xAARRGGBB, and fromRgba() keeps the alpha: the dark title colour 0xE6E9E9E9 has
// alpha 230 of 255, about 90% opaque.
QColor pick(QRgb light, QRgb dark) {
    return QColor::fromRgba(ThemeUtil::isDarkMode() ? dark : light);
}
} // namespace

bool ThemeUtil::isDarkMode() {
    return HiveUtil::getBool(kDarkModeKey);
}

QColor ThemeUtil::titleColor() {
    return pick(0xFF323232, 0xE6E9E9E9);
}

QColor ThemeUtil::subtitleColor() {
    return pick(0xFFBDBEC2, 0xFF808080);
}

QColor ThemeUtil::pageBgColor() {
    return pick(0xFFF6F6F6, 0xFF22252B);
}

QColor ThemeUtil::containerColor() {
    return pick(0xFFFFFFFF, 0xFF292C33);
}

QColor ThemeUtil::containerShadowColor() {
    return pick(0x78C0C0C0, 0xFF1E1F21);
}

QColor ThemeUtil::containerSeparatorColor() {
    return pick(0xFFF2F4F8, 0x33AAAAAA);
}

QColor ThemeUtil::placeholderColor() {
    return pick(0xFFC8CFD6, 0x80CED6E0);
}

QStringList ThemeUtil::defaultFontFamilies() {
    return {QStringLiteral("PuHuiTi"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")};
}

ThemeData ThemeUtil::themeData() {
    const bool dark = isDarkMode();
    const QColor placeholder = placeholderColor();
    const QColor primary = QColor::fromRgba(primaryColor);
    const QColor background = dark ? QColor::fromRgba(0xFF121212) : QColor(Qt::white);
    const QColor onBackground = dark ? QColor(Qt::white) : QColor(Qt::black);

    ThemeData data;
    data.dark = dark;
    data.primary = primary;
    data.highlight = placeholder;
    // setColor() without a colour group sets the active, inactive and disabled groups alike, so
    // disabled widgets get the same colours.
    QPalette& p = data.palette;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, background);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, onBackground);
    p.setColor(QPalette::ToolTipBase, background);
    p.setColor(QPalette::Highlight, placeholder);
    p.setColor(QPalette::HighlightedText, onBackground);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Link, primary);

    data.font = QFont();
    data.font.setFamilies(defaultFontFamilies());
    return data;
}

void ThemeUtil::applyTheme() {
    // Palette and font belong to a GUI application; without one, a switch still stores the
    // setting.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const ThemeData data = themeData();
    QGuiApplication::setPalette(data.palette);
    QGuiApplication::setFont(data.font);
}

QCoro::Task<> ThemeUtil::switchThemeMode() {
    if (!HiveUtil::setBool(kDarkModeKey, !isDarkMode())) {
        LogUtil::e(QStringLiteral("switchThemeMode: the setting could not be written"));
        co_return;
    }
    // The theme goes in before the signal, so views that repaint on it already find the new
    // palette.
    applyTheme();
    Q_EMIT notifier()->themeChanged();
}

ThemeNotifier* ThemeUtil::notifier() {
    // Created on first use and never deleted, so it outlives every view connected to it.
    static auto* n = new ThemeNotifier;
    return n;
}
