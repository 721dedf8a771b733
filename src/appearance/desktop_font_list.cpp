#include "appearance/desktop_font_list.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>

namespace {
DesktopFontList::Enumerator& enumerator() {
    static DesktopFontList::Enumerator e;
    return e;
}

QStringList& cachedFontList() {
    static QStringList list;
    return list;
}

// The families fontconfig knows, without the ones the program registered itself. Qt names a
// family offered by several foundries once per foundry ("C059 [urw]", "C059 [UKWN]"); the user
// chooses the family, so each is listed once under its plain name.
QStringList systemFamilies() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QStringList names;
    QSet<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        const QString name = DesktopFontList::withoutFoundry(family);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}
} // namespace

bool DesktopFontList::isChinese(const QString& name) {
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; });
}

QString DesktopFontList::withoutFoundry(const QString& family) {
    // The earliest " [" after the last "]" but the closing one: the bracket holds no "]".
    if (!family.endsWith(QLatin1Char(']')))
        return family;
    const qsizetype open =
        family.indexOf(QLatin1String(" ["), family.lastIndexOf(QLatin1Char(']'), family.size() - 2) + 1);
    return open < 0 ? family : family.left(open);
}

QStringList DesktopFontList::order(const QStringList& names) {
    QStringList chinese;
    QStringList others;
    for (const QString& name : names) {
        if (name.contains(QLatin1Char('@')))
            continue;
        (isChinese(name) ? chinese : others) << name;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(chinese.begin(), chinese.end());
    std::sort(others.begin(), others.end());
    return chinese + others;
}

QStringList DesktopFontList::getFontList() {
    QStringList& cache = cachedFontList();
    if (!cache.isEmpty())
        return cache;
    cache = order(enumerator() ? enumerator()() : systemFamilies());
    return cache;
}

void DesktopFontList::setEnumerator(Enumerator e) {
    enumerator() = std::move(e);
    cachedFontList().clear();
}
