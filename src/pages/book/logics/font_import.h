#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The one font file the author may import: checked, copied into the font folder and added to the
// editor's font list. The file is read, checked and copied away from the UI thread.
namespace FontImport {

inline const QString onlyOneFontToast = QStringLiteral("您只能导入1个自定义字体");
inline const QString unreadableFontToast = QStringLiteral("无法读取该字体文件");
inline const QString notAFontToast = QStringLiteral("该文件不是有效的字体文件");
inline const QString saveFailedToast = QStringLiteral("字体保存失败");
// No font needs more; a larger file is refused before it is read.
inline constexpr qint64 maxFontBytes = 64LL * 1024 * 1024;
inline const QString tooLargeFontToast = QStringLiteral("字体文件过大，请选择64MB以内的字体文件");

// Whether another font may be imported (only one imported font at a time).
bool canImport();
// Imports the font file at `path`: the toast to show when it is refused, "" when it was added.
QCoro::Task<QString> importFile(QString path);

} // namespace FontImport
