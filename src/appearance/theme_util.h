#pragma once

#include "entity/dynamic_font_entity.h"

#include <QColor>
#include <QFont>
#include <QList>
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

    // Fonts (theme_fonts.cpp). Every font offered, in order: the two built-in families, the
    // imported fonts, the installed ones. Empty until the first refreshAllFontList().
    static const QList<DynamicFontEntity>& allFontList();
    static const QList<DynamicFontEntity>& importFontList();
    // Rebuilds both lists from the settings store and the (cached) installed fonts.
    static void refreshAllFontList();
    // Each stores the imported fonts and rebuilds the lists. The caller has copied the file.
    static void importFont(const DynamicFontEntity& font);
    // Renames the imported font of that family; its family stays.
    static void renameFontName(const DynamicFontEntity& font, const QString& name);
    // Removes the imported font of that family and its file. The applied font is not touched.
    static void deleteFont(const DynamicFontEntity& font);
    // Stores the font as the applied one and registers its file under its family. A file that
    // is missing or cannot be read as a font loads nothing; the setting stays.
    static void changeFont(const DynamicFontEntity& font);
    // Applies the stored font again (imported files are registered anew in each process); a
    // family no longer offered, or none, becomes the first entry.
    static void applyCachedDynamicFont();
    // The applied family ("" when never set).
    static QString customFontFamily();
    // Index in allFontList() of the applied family; 0 when none matches.
    static int customFontIndex();
    // The family the editor text uses: the applied one, else the default.
    static QString editorFontFamily();

    static inline const QString defaultFontFamily = QStringLiteral("PuHuiTi");
    static inline const QString wenKaiFontFamily = QStringLiteral("LXGWWenKai");
    // Where imported font files live under the application-support folder.
    static inline const QString importFontFolder = QStringLiteral("quill_fonts");
    static inline const QString customFontFamilyKey = QStringLiteral("customFontFamily");
    static inline const QString importFontListKey = QStringLiteral("importFontList");
};
