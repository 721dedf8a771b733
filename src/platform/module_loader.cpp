#include "platform/module_loader.h"

#include "base/log_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <memory>

namespace {

struct Modules {
    QString folder;
    // Unloading would take the code of objects still alive; a module stays for the whole run.
    QHash<QString, std::shared_ptr<QLibrary>> loaded;
    QHash<QString, bool> missing;
};

Modules& modules() {
    static Modules instance;
    return instance;
}

} // namespace

QFunctionPointer ModuleLoader::resolve(const QString& name, const char* symbol) {
    Modules& m = modules();
    if (m.missing.contains(name))
        return nullptr;
    auto it = m.loaded.find(name);
    if (it == m.loaded.end()) {
        const QString folder = m.folder.isEmpty() ? QCoreApplication::applicationDirPath() : m.folder;
        auto library = std::make_shared<QLibrary>(QDir(folder).filePath(QStringLiteral("libquill_") + name));
        if (!library->load()) {
            LogUtil::w(
                QStringLiteral("模块 %1 未能加载（%2），改用简易替代").arg(name, library->errorString()));
            m.missing.insert(name, true);
            return nullptr;
        }
        LogUtil::i(QStringLiteral("模块 %1 已加载: %2").arg(name, library->fileName()));
        it = m.loaded.insert(name, library);
    }
    const QFunctionPointer entry = (*it)->resolve(symbol);
    if (!entry)
        LogUtil::w(QStringLiteral("模块 %1 缺少入口 %2").arg(name, QString::fromLatin1(symbol)));
    return entry;
}

void ModuleLoader::setFolder(const QString& folder) {
    Modules& m = modules();
    m.folder = folder;
    m.missing.clear();
    // Libraries already loaded stay mapped; a later resolve of the same name opens the file of the
    // new folder (dlopen hands back the same library where it is the same file).
    m.loaded.clear();
}
