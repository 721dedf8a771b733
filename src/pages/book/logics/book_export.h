#pragma once

#include "pages/book/logics/export_book_text.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Saves a whole book, one chapter or outline entry, or a list of chapters as a UTF-8 text file or
// a Word document where the author chooses: reads the text from the store, asks where to save,
// builds the document and writes the file away from the UI thread. Each outcome is toasted.
namespace BookExport {

inline constexpr int markerFormat = 1; // "专用格式"
inline constexpr int plainFormat = 2;  // "通用格式"

struct Request {
    ExportMode mode = ExportMode::book;
    QString bookId;
    // Copies of the caller's entries; their contents are read again from the store.
    QList<ChapterPtr> chapters;
    ExportType type = ExportType::txt;
    int format = markerFormat;
    // The file-name field's text.
    QString name;
};

enum class Outcome {
    kept,   // nothing saved and the choices stay for another try (empty name, cancelled, write failed)
    closed, // saved, or the document could not be built: the dialog closes
};

QCoro::Task<Outcome> run(Request request);

QString extension(ExportType type); // ".txt" or ".docx"
// The name offered by the save dialog: the field's text, with "-专用格式"/"-通用格式" after it for
// a book, and the extension.
QString suggestedFileName(ExportMode mode, int format, ExportType type, const QString& fieldText);

// Builds the Word document; BookIEUtil::archiveToDocx unless a test puts another in (an empty
// builder restores it).
using DocxBuilder = std::function<QCoro::Task<std::optional<QByteArray>>(QString text)>;
void setDocxBuilder(DocxBuilder builder);

inline const QString emptyNameToast = QStringLiteral("文件名不能为空");
inline const QString errorToast = QStringLiteral("发生错误");
inline const QString savedToast = QStringLiteral("保存成功");
inline const QString saveFailedToast = QStringLiteral("保存失败");

} // namespace BookExport
