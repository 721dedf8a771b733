/*
 * Converts books and chapters to text or docx for export, and reads imported files back into text.
 * The marker format, the docx archive and the character decoding are left to helper classes; the
 * chapter layout, the import size limit and the order of encodings are decided here. File and docx
 * failures are logged and come back as an empty string or nullopt.
 */
#include "utils/book_ie_util.h"

#include "utils/book_marker_format.h"
#include "utils/docx_util.h"
#include "utils/log_util.h"
#include "utils/text_codec_util.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

const QString BookIEUtil::docxTemplatePath = QStringLiteral(":/assets/other/template.docx");
const QString BookIEUtil::docxContentTag = QStringLiteral("multilineText2");

QString BookIEUtil::generateExportBookContent(const BookEntity& book, bool withMarkers) {
    return BookMarkerFormat::writeBook(book, withMarkers);
}

QString BookIEUtil::generateExportMultiChapterContent(const QList<ChapterPtr>& chapters, bool withMarkers) {
    return BookMarkerFormat::writeChapters(chapters, withMarkers);
}

std::optional<BookEntity> BookIEUtil::parseImportBookContent(const QString& text, bool isMarkerFormat) {
    return BookMarkerFormat::read(text, isMarkerFormat);
}

QString BookIEUtil::formatChapterContent(const QString& text, int emptyRowCount, bool indent,
                                         bool removeSpace) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A single pass over pairs, not a collapse to one space: four spaces become two.
    if (removeSpace)
        normalised.replace(QStringLiteral("  "), QStringLiteral(" "));
    // The lines are views into `normalised`, which must stay unchanged until `out` is built.
    QList<QStringView> lines = QStringView(normalised).split(QLatin1Char('\n'));

    // A negative count keeps blank lines where they are. Otherwise they are dropped and exactly
    // that many go between neighbours: with 1, "a\n\n\nb" becomes "a\n\nb", with 0 "a\nb". None
    // are added before the first line or after the last.
    if (emptyRowCount >= 0) {
        QList<QStringView> kept;
        for (const QStringView line : std::as_const(lines)) {
            if (BookMarkerFormat::isBlank(line))
                continue;
            if (!kept.isEmpty()) {
                for (int i = 0; i < emptyRowCount; ++i)
                    kept << QStringView();
            }
            kept << line;
        }
        lines = std::move(kept);
    }

    const QString indentText = QStringLiteral("\u3000\u3000");
    // Reached only when every line was dropped as blank above.
    if (indent && lines.isEmpty())
        return indentText;

    QString out;
    out.reserve(normalised.size() + lines.size() * (indent ? 2 : 0));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        const QStringView line = BookMarkerFormat::trimmedLeft(lines[i]);
        // A blank line keeps its line break but gets no indent.
        if (line.isEmpty())
            continue;
        if (indent)
            out += indentText;
        out += line;
    }
    return out;
}

std::optional<QByteArray> BookIEUtil::generateDocxBytes(const QByteArray& templateBytes,
                                                        const QString& text) {
    QString error;
    QByteArray bytes = DocxUtil::fillTemplate(templateBytes, text, docxContentTag, &error);
    // Empty bytes are how fillTemplate() signals failure; the reason is in `error`.
    if (bytes.isEmpty()) {
        LogUtil::e(QStringLiteral("docx 生成失败: ") + error);
        return std::nullopt;
    }
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> BookIEUtil::archiveToDocx(QString text) {
    QFile resource(docxTemplatePath);
    if (!resource.open(QIODevice::ReadOnly)) {
        LogUtil::e(QStringLiteral("docx 模板读取失败: ") + resource.errorString());
        co_return std::nullopt;
    }
    const QByteArray templateBytes = resource.readAll();
    // The worker thread gets its own copies of the template and the text. `text` is taken by value
    // so that it outlives the suspension here.
    co_return co_await QtConcurrent::run(&BookIEUtil::generateDocxBytes, templateBytes, text);
}

QString BookIEUtil::readFileData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" ") + file.errorString());
        return {};
    }
    if (file.size() > maxImportFileSize) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" is larger than ") +
                   QString::number(maxImportFileSize) + QStringLiteral(" bytes"));
        return {};
    }
    // Asks for one byte more than allowed, so a file that grew after the size check is noticed:
    // exactly the limit passes, one more byte is refused.
    const QByteArray bytes = file.read(maxImportFileSize + 1);
    if (bytes.size() > maxImportFileSize) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" grew while read"));
        return {};
    }
    // Strict UTF-8 goes first because GBK text rarely happens to be valid UTF-8, while UTF-8 bytes
    // often pass as GBK. A GBK file thus logs one failure before it is read.
    if (std::optional<QString> text = TextCodecUtil::decodeUtf8Strict(bytes))
        return *text;
    LogUtil::e(QStringLiteral("UTF-8 解码失败: ") + path);
    if (std::optional<QString> text = TextCodecUtil::decodeGbkStrict(bytes))
        return *text;
    LogUtil::e(QStringLiteral("GBK 解码失败: ") + path);
    return {};
}

QString BookIEUtil::extractTextFromDocx(const QString& path) {
    QString error;
    QString text = DocxUtil::extractText(path, &error);
    // The error text decides, not the result: a document without text is empty yet no failure.
    if (!error.isEmpty()) {
        LogUtil::e(QStringLiteral("docx 解析失败: ") + path + QStringLiteral(" ") + error);
        return {};
    }
    return text;
}
