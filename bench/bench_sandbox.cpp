#include "bench_sandbox.h"

#include <QDir>
#include <QTemporaryDir>

QString bench::sandbox() {
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir();
        const QByteArray root = d->path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
        QDir(d->path()).mkpath(QStringLiteral("Documents"));
        // Removed at exit with the folder's contents.
        static QTemporaryDir* owner = d;
        atexit([] { delete owner; });
        return d;
    }();
    return dir->path();
}
