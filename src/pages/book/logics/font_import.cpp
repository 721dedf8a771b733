#include "pages/book/logics/font_import.h"

#include "appearance/theme_util.h"
#include "base/file_util.h"
#include "base/id_util.h"
#include "base/log_util.h"
#include "base/time_util.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Whether the data opens as a font with a family name. Asked of a FreeType instance of its own:
// the application's font registry is shared with the UI thread, which may be drawing text
// meanwhile, and registering a probe there frees what a paint is reading.
bool opensAsFont(const QByteArray& bytes) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool font = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                                         static_cast<FT_Long>(bytes.size()), 0, &face) == 0 &&
                      face->family_name && *face->family_name;
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return font;
}

struct Copied {
    QString path;  // where the font was saved
    QString toast; // empty when it was saved
};

// Worker thread: the file, when it is a font of at most the size limit, saved into the font folder
// under `name`.
Copied checkAndCopy(const QString& path, const QString& name) {
    // The size may have changed since it was looked at: never read more than the limit.
    std::optional<QByteArray> read = FileUtil::readWhole(path, FontImport::maxFontBytes);
    if (!read)
        return {{}, FontImport::unreadableFontToast};
    const QByteArray bytes = std::move(*read);
    if (bytes.size() > FontImport::maxFontBytes)
        return {{}, FontImport::tooLargeFontToast};
    // A file Qt cannot read as a font would be listed but never show; refuse it here.
    if (!opensAsFont(bytes))
        return {{}, FontImport::notAFontToast};
    const FileUtil::Result saved = FileUtil::saveFileToSandBox(bytes, name, ThemeUtil::importFontFolder);
    if (!saved.ok()) {
        LogUtil::e(QStringLiteral("importDynamicFont: ") + saved.error);
        return {{}, FontImport::saveFailedToast};
    }
    return {saved.path, {}};
}

} // namespace

namespace FontImport {

bool canImport() {
    return ThemeUtil::importFontList().isEmpty();
}

QCoro::Task<QString> importFile(QString path) {
    if (QFileInfo(path).size() > maxFontBytes)
        co_return tooLargeFontToast;
    const QString name =
        TimeUtil::format(TimeUtil::currentMilliseconds(), QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
        QLatin1Char('-') + QFileInfo(path).fileName();
    // Reading and checking a large file takes a while: off the UI thread.
    auto copying = QtConcurrent::run(&checkAndCopy, path, name);
    const Copied copied = co_await std::move(copying);
    if (!copied.toast.isEmpty())
        co_return copied.toast;
    DynamicFontEntity font;
    font.fontName = name;
    font.fontFamily = IDUtil::getId();
    font.type = DynamicFontEntity::importedFont;
    font.path = copied.path;
    ThemeUtil::importFont(font);
    co_return QString();
}

} // namespace FontImport
