#pragma once

#include "entity/book_entity.h"
#include "pages/book/logics/export_book_text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Saves a whole book, one chapter or outline entry, or a list of chapters as a UTF-8 text file or
// a Word document where the user chooses. Fill the fields and call show(); it returns at once.
// The entries of `exportChapters` give their ids and titles; their contents are read again from
// the store when the user confirms (the caller's entries are left as they are).
struct ExportBookDialog {
    ExportMode exportMode = ExportMode::book;
    // Mode book: the book's id and name are read.
    BookEntity exportBook;
    QList<ChapterPtr> exportChapters;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show() const;

    static constexpr int markerFormat = 1; // "专用格式"
    static constexpr int plainFormat = 2;  // "通用格式"
    static constexpr int maxNameLength = 20;

    // "导出书籍", or "导出 N 章" for the chapter modes.
    QString title() const;
    // What the file-name field starts with: the book's name, the single entry's title, or "".
    QString presetFileName() const;
    static QString extension(ExportType type); // ".txt" or ".docx"
    // The name offered by the save dialog: the field's text, with "-专用格式"/"-通用格式" after
    // it for a book, and the extension.
    static QString suggestedFileName(ExportMode mode, int format, ExportType type, const QString& fieldText);

    // How the program asks where to save: the suggested file name in, a path out, or nothing when
    // the user cancels. The window installs the platform's save dialog; tests install their own.
    using SaveFilePicker = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
    static void setSaveFilePicker(SaveFilePicker picker);
    static const SaveFilePicker& saveFilePicker();
    // Builds the Word document; BookIEUtil::archiveToDocx unless a test puts another in.
    using DocxBuilder = std::function<QCoro::Task<std::optional<QByteArray>>(QString text)>;
    static void setDocxBuilder(DocxBuilder builder);

    static inline const QString emptyNameToast = QStringLiteral("文件名不能为空");
    static inline const QString errorToast = QStringLiteral("发生错误");
    static inline const QString savedToast = QStringLiteral("保存成功");
    static inline const QString saveFailedToast = QStringLiteral("保存失败");
};
