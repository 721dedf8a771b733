#pragma once

#include "entity/book_entity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Book import and export: the text forms of a book, Word documents, and the paragraph formatter
// of the editor. Static operations only; nothing is kept between calls.
class BookIEUtil {
public:
    // The resource the Word export fills, and the tag of its content control.
    static const QString docxTemplatePath; // ":/assets/other/template.docx"
    static const QString docxContentTag;   // "multilineText2"

    // The whole book in the marker form (true) or the plain form (false). The book comes loaded
    // with its volumes, chapters, outline entries and their contents.
    static QString generateExportBookContent(const BookEntity& book, bool withMarkers);
    // Each chapter's title line (as "#C#" title "#C#" with markers), then its content.
    static QString generateExportMultiChapterContent(const QList<ChapterPtr>& chapters,
                                                     bool withMarkers = false);
    // An unsaved book read from a text, or nothing for an empty text.
    static std::optional<BookEntity> parseImportBookContent(const QString& text, bool isMarkerFormat);

    // Tidies a chapter into paragraphs: a negative emptyRowCount keeps the lines as they are,
    // 0 or more drops blank lines and puts that many empty lines between paragraphs. Leading
    // white space goes; with `indent` every paragraph starts with two U+3000; with
    // `removeSpace` each pair of ASCII spaces becomes one.
    static QString formatChapterContent(const QString& text, int emptyRowCount, bool indent,
                                        bool removeSpace);

    // The Word document holding `text`, built in a worker from the template resource, or
    // nothing when it cannot be built (the reason is logged).
    static QCoro::Task<std::optional<QByteArray>> archiveToDocx(QString text);
    // The worker's body: [template bytes, text] in, document bytes out.
    static std::optional<QByteArray> generateDocxBytes(const QByteArray& templateBytes, const QString& text);

    // The "导入书籍" command: asks for a txt or docx file and imports it. Does nothing when the
    // user cancels or no picker is installed.
    static QCoro::Task<> showSelectImportBookFileDialog();
    // Reads the file, splits it into a book and stores it, last on the root shelf, in one
    // transaction. Toasts the outcome; true when the book was stored.
    static QCoro::Task<bool> importBook(QString path);

    // Reading import files; run in workers. A failure is logged and gives ""; `why`, when given,
    // receives the reason in words for the author.
    // A text file: strict UTF-8, else GBK.
    static QString readFileData(const QString& path, QString* why = nullptr);
    static QString extractTextFromDocx(const QString& path, QString* why = nullptr);

    // Files larger than this are not read into memory for an import. Tests lower it.
    static constexpr qint64 defaultMaxImportFileSize = qint64(256) * 1024 * 1024;
    static qint64 maxImportFileSize();
    static void setMaxImportFileSize(qint64 bytes);
    // "文件大于 256 MB 的上限"
    static QString tooLargeReason();
};
