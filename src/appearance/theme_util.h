#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <qcoro/qcorotask.h>

// Announces that the appearance changed. Views read their colours when they paint, so the only
// thing a view does on this signal is repaint; the window repaints every widget at once.
class ThemeNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void themeChanged();
};

// The application theme as Qt takes it: a palette and the default font.
struct ThemeData {
    bool dark = false;
    QPalette palette;
    QFont font;
    QColor primary;
    QColor highlight;
};

// The light and dark appearance, chosen by the setting "isDarkMode". Every getter reads the
// settings store on each call and nothing keeps a colour, so a view that paints after a switch
// shows the other appearance.
class ThemeUtil {
public:
    ThemeUtil() = delete;

    static bool isDarkMode();

    static QColor titleColor();
    static QColor subtitleColor();
    static QColor pageBgColor();
    static QColor containerColor();
    static QColor containerShadowColor();
    static QColor containerSeparatorColor();
    static QColor placeholderColor();

    // Colours that do not change with the appearance.
    static constexpr QRgb primaryColor = 0xFF0099FF; // accent: selected marks, links, active buttons
    static constexpr QRgb alertContentColor = 0xFF666666;
    static constexpr QRgb redAccentColor = 0xFFFF5252; // destructive menu rows
    static constexpr QRgb dialogMaskColor = 0x40000000;

    // The default family, then the system's Chinese interface fonts for glyphs it lacks.
    static QStringList defaultFontFamilies();

    static ThemeData themeData();
    // Installs themeData() as the application's palette and font.
    static void applyTheme();
    // Stores the other appearance, installs its theme and asks every view to repaint. When the
    // setting cannot be written nothing changes.
    static QCoro::Task<> switchThemeMode();

    static ThemeNotifier* notifier();
};
