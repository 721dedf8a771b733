#pragma once

#include "services/book_io/book_ie_util.h"

#include <QString>

#include <functional>

// Lists every font the editor offers and manages the one font file the user may import: import
// (a ttf or otf copied into the font folder), rename and delete. Which font the editor uses is
// chosen in the font settings, not here. The change callback runs after each import, rename and
// delete, so the font settings show what the dialog left.
struct FontManageDialog {
    std::function<void()> changeCallback;

    static inline const QString onlyOneFontToast = QStringLiteral("您只能导入1个自定义字体");
    static inline const QString unreadableFontToast = QStringLiteral("无法读取该字体文件");
    static inline const QString notAFontToast = QStringLiteral("该文件不是有效的字体文件");
    static inline const QString saveFailedToast = QStringLiteral("字体保存失败");
    // No font needs more; a larger file is refused before it is read.
    static constexpr qint64 maxFontBytes = 64LL * 1024 * 1024;
    static inline const QString tooLargeFontToast = QStringLiteral("字体文件过大，请选择64MB以内的字体文件");

    // How the dialog asks for a font file (the window installs the system's open-file dialog).
    static void setFilePicker(BookIEUtil::OpenFilePicker picker);

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show() const;
};
