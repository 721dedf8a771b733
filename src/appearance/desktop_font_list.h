#pragma once

#include <QStringList>

#include <functional>

// The fonts installed on this machine, as the font list offers them: names with a Chinese
// character first, then the others, each group in code-unit order; names with "@" (vertical
// variants) left out, duplicates kept. The system is asked once per process.
class DesktopFontList {
public:
    using Enumerator = std::function<QStringList()>;

    DesktopFontList() = delete;

    static QStringList getFontList();
    // Orders what an enumeration reported (the rule above).
    static QStringList order(const QStringList& names);
    // The family without the foundry Qt appends when several offer it: "C059 [urw]" -> "C059".
    static QString withoutFoundry(const QString& family);
    // Whether the name holds a character from U+4E00 to U+9FA5.
    static bool isChinese(const QString& name);

    // Replaces how the system is asked (tests); also forgets what was asked before. An empty
    // enumerator restores the system's font database.
    static void setEnumerator(Enumerator enumerator);
};
