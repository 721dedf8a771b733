#pragma once

#include <QFunctionPointer>
#include <QString>

// Parts of the program that an idle studio does not use (the statistics charts, the typing sound
// output) are built as modules of their own beside the executable, so that their libraries are
// mapped only when first used. A module that is missing or does not load is logged once and the
// caller falls back (no sound, a chart as plain text).
class ModuleLoader {
public:
    // The entry point `symbol` of module `name` (libquill_<name>.so in the program's folder), or
    // nullptr. A loaded module stays loaded for the rest of the run.
    static QFunctionPointer resolve(const QString& name, const char* symbol);

    // Test seam: the folder modules are looked up in ("" restores the program's folder). Forgets
    // which modules were found, so the next resolve looks again.
    static void setFolder(const QString& folder);
};
