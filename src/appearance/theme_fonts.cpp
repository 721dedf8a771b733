/*
 * Keeps the lists of fonts the user can pick from and makes the picked one usable by Qt. The lists
 * live in function-local statics: one for imported fonts, mirrored as JSON texts in the settings,
 * and one for everything offered. Importing, renaming and deleting edit the imported list, store
 * it, then rebuild both lists from the store. Changing the font stores its family id, reads the
 * file if it has one, and maps the id to the face Qt found there. Restoring the stored font
 * searches the full list, so refreshAllFontList() has to run before it.
 */
#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "settings/hive_util.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace {
QList<DynamicFontEntity>& allFonts() {
    static QList<DynamicFontEntity> list;
    return list;
}

QList<DynamicFontEntity>& importFonts() {
    static QList<DynamicFontEntity> list;
    return list;
}

// Family id -> the family Qt registered for it, so choosing a font again does not load the same
// file twice.
QHash<QString, QString>& loadedFamilies() {
    static QHash<QString, QString> map;
    return map;
}

DynamicFontEntity entry(const QString& name, const QString& family, qint64 type, const QString& path) {
    DynamicFontEntity font;
    font.fontName = name;
    font.fontFamily = family;
    font.type = type;
    font.path = path;
    return font;
}

// The built-in families are packaged fonts under other names: the ids stay the ones the settings
// store, and Qt is told which face each id means.
void installBuiltInSubstitutes() {
    static bool done = false;
    // Both refreshAllFontList() and changeFont() call this; whichever comes first does the work.
    if (done)
        return;
    done = true;
    // Substitutes are tried in the order they are inserted, so WenQuanYi Micro Hei serves only
    // where Noto Sans CJK SC is missing.
    QFont::insertSubstitution(ThemeUtil::defaultFontFamily, QStringLiteral("Noto Sans CJK SC"));
    QFont::insertSubstitution(ThemeUtil::defaultFontFamily, QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(ThemeUtil::wenKaiFontFamily, QStringLiteral("LXGW WenKai"));
}

// Rewrites the whole stored list. An entry whose toString() gives nothing is skipped, so it also
// leaves memory at the next refresh.
void saveImportFontList() {
    QStringList texts;
    for (const DynamicFontEntity& font : importFonts()) {
        if (auto text = font.toString())
            texts << *text;
    }
    if (!HiveUtil::setStringList(ThemeUtil::importFontListKey, texts))
        LogUtil::e(QStringLiteral("saveImportFontList: the setting could not be written"));
}

QList<DynamicFontEntity> readImportFontList() {
    QList<DynamicFontEntity> fonts;
    for (const QString& text : HiveUtil::getStringList(ThemeUtil::importFontListKey)) {
        // With exceptions turned off, malformed text parses to a discarded value, which is not an
        // object either, so one test covers both cases.
        const Json json = Json::parse(text.toStdString(), nullptr, false);
        if (!json.is_object()) {
            LogUtil::w(QStringLiteral("importFontList: an entry is not a JSON object: ") + text);
            continue;
        }
        DynamicFontEntity font = DynamicFontEntity::fromJson(json);
        // An entry that lost a key cannot be written back or loaded; it is left out.
        if (!font.toString()) {
            LogUtil::w(QStringLiteral("importFontList: an entry misses a key: ") + text);
            continue;
        }
        fonts << font;
    }
    return fonts;
}

// Registers the font data under `family`; false when Qt cannot read it as a font.
bool registerFontData(const QString& family, const QByteArray& bytes) {
    // The font database needs a GUI application; a process with only a core application, or none,
    // loads nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        LogUtil::w(QStringLiteral("changeFont: the data of ") + family + QStringLiteral(" is not a font"));
        return false;
    }
    // The name inside the file may differ from the stored id, so the id is made to stand for it.
    // When a file holds several families, the first is used.
    QFont::insertSubstitution(family, families.first());
    loadedFamilies().insert(family, families.first());
    return true;
}
} // namespace

const QList<DynamicFontEntity>& ThemeUtil::allFontList() {
    return allFonts();
}

const QList<DynamicFontEntity>& ThemeUtil::importFontList() {
    return importFonts();
}

// The default font must stay first, because customFontIndex() answers 0 when nothing matches. The
// list is refilled in place: references to its old elements do not survive this call.
void ThemeUtil::refreshAllFontList() {
    installBuiltInSubstitutes();
    QList<DynamicFontEntity>& all = allFonts();
    all.clear();
    all << entry(QStringLiteral("默认字体"), defaultFontFamily, DynamicFontEntity::systemFont, QString())
        << entry(QStringLiteral("霞鹜文楷"), wenKaiFontFamily, DynamicFontEntity::systemFont, QString());
    importFonts() = readImportFontList();
    all << importFonts();
    for (const QString& name : DesktopFontList::getFontList())
        all << entry(name, name, DynamicFontEntity::systemFont, QString());
}

void ThemeUtil::importFont(const DynamicFontEntity& font) {
    importFonts() << font;
    // Store before refreshing: the refresh replaces importFonts() with what the settings return,
    // so the other order would lose the new entry.
    saveImportFontList();
    refreshAllFontList();
}

void ThemeUtil::renameFontName(const DynamicFontEntity& entry, const QString& name) {
    const QString family = entry.fontFamily;
    for (DynamicFontEntity& f : importFonts())
        if (f.fontFamily == family)
            f.fontName = name;
    saveImportFontList();
    refreshAllFontList();
}

void ThemeUtil::deleteFont(const DynamicFontEntity& entry) {
    // A copy: the caller may pass an element of the list this removes from.
    const DynamicFontEntity font = entry;
    importFonts().removeIf([&](const DynamicFontEntity& f) { return f.fontFamily == font.fontFamily; });
    // The entry is dropped even when its file cannot be removed; an empty path means there is no
    // file to remove.
    if (!font.path.isEmpty() && !FileUtil::deleteFileFromSandBox(font.path))
        LogUtil::w(QStringLiteral("deleteFont: the file could not be removed: ") + font.path);
    saveImportFontList();
    refreshAllFontList();
}

void ThemeUtil::changeFont(const DynamicFontEntity& font) {
    installBuiltInSubstitutes();
    if (!HiveUtil::setString(customFontFamilyKey, font.fontFamily))
        LogUtil::e(QStringLiteral("changeFont: the setting could not be written"));
    // The choice is stored before this test, so picking an already loaded family again still
    // changes the setting.
    if (loadedFamilies().contains(font.fontFamily))
        return;
    QString file;
    if (font.type == DynamicFontEntity::importedFont) {
        const FileUtil::Result path = FileUtil::getAbsolutePathFromSandBox(font.path);
        if (!path.ok()) {
            LogUtil::w(QStringLiteral("changeFont: ") + path.error);
            return;
        }
        file = path.path;
    } else if (font.type == DynamicFontEntity::assetFont) {
        // The prefix ":/" makes Qt read the file from the program's embedded resources.
        file = QStringLiteral(":/") + font.path;
    } else {
        return;
    }
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return; // a missing file loads nothing; the toolkit falls back to its default family
    registerFontData(font.fontFamily, f.readAll());
}

// When the stored family is gone from the list, index 0 is applied and changeFont() overwrites the
// setting with "PuHuiTi". The size test covers a list not filled yet.
void ThemeUtil::applyCachedDynamicFont() {
    const int i = customFontIndex();
    if (i >= 0 && i < allFonts().size())
        changeFont(allFonts().at(i));
}

QString ThemeUtil::customFontFamily() {
    return HiveUtil::getString(customFontFamilyKey);
}

// The first match wins, so an imported font comes before an installed one with the same family.
int ThemeUtil::customFontIndex() {
    const QString family = customFontFamily();
    for (int i = 0; i < allFonts().size(); ++i)
        if (allFonts().at(i).fontFamily == family)
            return i;
    return 0;
}

QString ThemeUtil::editorFontFamily() {
    const QString family = customFontFamily();
    return family.isEmpty() ? defaultFontFamily : family;
}
