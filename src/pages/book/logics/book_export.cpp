/*
 * Exports a book or chapters as a plain text or docx file. run() loads the text, asks for a path,
 * builds the bytes and writes them, and its Outcome says whether the export dialog stays (kept) or
 * goes (closed). The docx conversion goes through a replaceable function held in one static.
 */
#include "pages/book/logics/book_export.h"

#include "appearance/hud_util.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// Starts out with the BookIEUtil conversion; a replacement applies to the later exports of the
// whole process.
BookExport::DocxBuilder& docxBuilder() {
    static BookExport::DocxBuilder builder = [](QString text) {
        return BookIEUtil::archiveToDocx(std::move(text));
    };
    return builder;
}

// A book name or chapter title is offered as a file name only: it never picks the folder.
QString withoutPathCharacters(QString name) {
    // Each separator or control character becomes one underscore, so "a/b" turns into "a_b" and
    // the length stays the same.
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return name;
}

} // namespace

namespace BookExport {

QString extension(ExportType type) {
    return type == ExportType::docx ? QStringLiteral(".docx") : QStringLiteral(".txt");
}

// In book mode "Novel" with the marker format and docx becomes "Novel-专用格式.docx"; in other modes
// only the extension is added.
QString suggestedFileName(ExportMode mode, int format, ExportType type, const QString& fieldText) {
    QString name = fieldText;
    if (mode == ExportMode::book)
        name += format == markerFormat ? QStringLiteral("-专用格式") : QStringLiteral("-通用格式");
    return name + extension(type);
}

void setDocxBuilder(DocxBuilder builder) {
    // An empty function restores the default, so run() can call the builder without a check.
    if (!builder)
        builder = [](QString text) { return BookIEUtil::archiveToDocx(std::move(text)); };
    docxBuilder() = std::move(builder);
}

QCoro::Task<Outcome> run(Request r) {
    std::optional<QString> text;
    if (r.name.isEmpty()) {
        HUDUtil::showToast(emptyNameToast);
    } else {
        auto load = ExportBookText::load(r.mode, r.bookId, r.chapters, r.format == markerFormat);
        text = co_await std::move(load);
    }
    if (!text) {
        HUDUtil::showToast(errorToast);
        co_return Outcome::kept;
    }

    if (!FilePicker::canSave()) {
        LogUtil::w(QStringLiteral("导出: 没有保存文件对话框"));
        co_return Outcome::kept;
    }
    auto pick =
        FilePicker::saveFile(withoutPathCharacters(suggestedFileName(r.mode, r.format, r.type, r.name)));
    const std::optional<QString> path = co_await std::move(pick);
    // Cancelling the picker writes nothing and shows no toast.
    if (!path)
        co_return Outcome::kept;

    QByteArray bytes;
    if (r.type == ExportType::docx) {
        HUDUtil::showLoading();
        auto build = docxBuilder()(*text);
        std::optional<QByteArray> document = co_await std::move(build);
        // This exit has to dismiss the loading display itself, because it returns before the
        // shared dismiss below. It reports closed, unlike a failed write.
        if (!document) {
            HUDUtil::dismiss();
            HUDUtil::showToast(saveFailedToast);
            co_return Outcome::closed;
        }
        bytes = std::move(*document);
    } else {
        bytes = text->toUtf8();
    }

    // A whole book can be large: it is written away from the UI thread.
    QFuture<QString> writing = QtConcurrent::run(&FileUtil::writeWhole, *path, bytes);
    const QString error = co_await std::move(writing);
    // Comes before either result toast and runs for both types, although only the docx path showed
    // the loading display.
    HUDUtil::dismiss();
    if (!error.isEmpty()) {
        // The dialog stays, so the author can pick another folder.
        LogUtil::e(QStringLiteral("导出写入失败: ") + *path + QStringLiteral(" ") + error);
        HUDUtil::showToast(saveFailedToast);
        co_return Outcome::kept;
    }
    HUDUtil::showToast(savedToast);
    co_return Outcome::closed;
}

} // namespace BookExport
