#include "services/book_io/book_ie_util.h"

#include "appearance/hud_util.h"
#include "base/log_util.h"
#include "base/string_util.h"
#include "base/text_codec_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_volume.h"
#include "platform/file_picker.h"
#include "services/book_io/book_marker_format.h"
#include "services/book_io/docx_util.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

const QString BookIEUtil::docxTemplatePath = QStringLiteral(":/assets/other/template.docx");
const QString BookIEUtil::docxContentTag = QStringLiteral("multilineText2");

namespace {

QString importToast(const QString& name, bool ok, const QString& why = {}) {
    if (ok)
        return QStringLiteral("导入《") + name + QStringLiteral("》成功");
    return QStringLiteral("导入《") + name + QStringLiteral("》失败") +
           (why.isEmpty() ? QString() : QStringLiteral("：") + why);
}

qint64& importLimit() {
    static qint64 bytes = BookIEUtil::defaultMaxImportFileSize;
    return bytes;
}

void setWhy(QString* why, const QString& text) {
    if (why)
        *why = text;
}

const QString kUnreadable = QStringLiteral("无法读取文件");
const QString kEncoding = QStringLiteral("无法识别文件的编码（支持 UTF-8、UTF-16 和 GBK）");
const QString kNoChapter = QStringLiteral("文件中没有可导入的章节");
const QString kNotDocx = QStringLiteral("不是有效的 Word 文档");
const QString kUnsupported = QStringLiteral("只能导入 txt 或 docx 文件");
const QString kNotStored = QStringLiteral("无法写入数据库");

// Reads one import file in a worker: its text, or "" and why not.
struct ImportRead {
    QString text;
    QString why;
};
ImportRead readImportFile(const QString& path) {
    ImportRead out;
    if (path.endsWith(QLatin1String(".txt")))
        out.text = BookIEUtil::readFileData(path, &out.why);
    else if (path.endsWith(QLatin1String(".docx")))
        out.text = BookIEUtil::extractTextFromDocx(path, &out.why);
    else
        out.why = kUnsupported;
    return out;
}

// Readies one chapter or outline entry for storing: its book, its volume, its content without
// the trailing line feeds the reader left, and its word count (outline entries keep 0).
void prepareEntry(ChapterEntity& entry, const QString& bookId, const QString& volumeId) {
    entry.bookId = bookId;
    entry.volumeId = volumeId;
    entry.content = StringUtil::removeEndChar(entry.content);
    entry.wordCount =
        entry.type == ChapterEntity::chapterType ? StringUtil::getTextContentCount(entry.content) : 0;
}

// Writes the whole book inside the caller's transaction: the book, last on the root shelf; its
// outline entries; each volume followed by its chapters; then the loose chapters.
void storeBook(SqlExecutor& ex, BookEntity& book) {
    const TBChapter chapters;
    book.sort = TBGroup().getZeroGroupBookAndGroupSort(ex) + 1;
    TBBook().createBook(ex, book);
    for (const ChapterPtr& outline : std::as_const(book.outlineList))
        chapters.createChapter(ex, *outline);
    const TBVolume volumes;
    for (const VolumePtr& volume : std::as_const(book.volumeList)) {
        volumes.createVolume(ex, *volume);
        for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
            chapters.createChapter(ex, *chapter);
    }
    for (const ChapterPtr& chapter : std::as_const(book.chapterList))
        chapters.createChapter(ex, *chapter);
}

// Whether a plain text gave any chapter a title or content. (A marker text states its structure:
// an exported empty book comes back as one.)
bool holdsText(const BookEntity& book) {
    for (const ChapterPtr& chapter : book.chapterList)
        if (!BookMarkerFormat::isBlank(chapter->title) || !BookMarkerFormat::isBlank(chapter->content))
            return true;
    return false;
}

} // namespace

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
    if (removeSpace)
        normalised.replace(QStringLiteral("  "), QStringLiteral(" "));
    QList<QStringView> lines = QStringView(normalised).split(QLatin1Char('\n'));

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
    if (indent && lines.isEmpty())
        return indentText;

    QString out;
    out.reserve(normalised.size() + lines.size() * (indent ? 2 : 0));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        const QStringView line = BookMarkerFormat::trimmedLeft(lines[i]);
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
    co_return co_await QtConcurrent::run(&BookIEUtil::generateDocxBytes, templateBytes, text);
}

QCoro::Task<> BookIEUtil::showSelectImportBookFileDialog() {
    // Built before the await: g++ 12 mis-compiles an initializer list inside a co_await.
    QStringList extensions;
    extensions << QStringLiteral("txt") << QStringLiteral("docx");
    auto pick = FilePicker::openFile(QStringLiteral("book"), std::move(extensions));
    const std::optional<QString> path = co_await std::move(pick);
    if (!path)
        co_return;
    co_await importBook(*path);
}

QCoro::Task<bool> BookIEUtil::importBook(QString path) {
    HUDUtil::showLoading();
    const QString fileName = QFileInfo(path).completeBaseName();

    // Reading, decoding and unzipping happen off the UI thread; only the path goes in.
    QFuture<ImportRead> reading = QtConcurrent::run(&readImportFile, path);
    ImportRead read = co_await reading;
    QString text = std::move(read.text);
    if (text.isEmpty() && !read.why.isEmpty()) {
        HUDUtil::showToast(importToast(fileName, false, read.why));
        co_return false;
    }
    // An editor that saves with a byte-order mark must not hide the marker form's first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const bool isMarkerFormat = text.startsWith(BookMarkerFormat::bookInfoSection);
    // Splitting a large text takes a while: it runs off the UI thread like the read.
    QFuture<std::optional<BookEntity>> parsing =
        QtConcurrent::run(&BookIEUtil::parseImportBookContent, std::move(text), isMarkerFormat);
    std::optional<BookEntity> parsed = co_await parsing;
    // A book without a word in it would be reported as imported while the file's text is lost.
    if (!parsed || (!isMarkerFormat && !holdsText(*parsed))) {
        HUDUtil::showToast(importToast(fileName, false, kNoChapter));
        co_return false;
    }

    BookEntity book = std::move(*parsed);
    book.groupId = QString();
    if (!isMarkerFormat)
        book.name = fileName;
    for (const ChapterPtr& outline : std::as_const(book.outlineList))
        prepareEntry(*outline, book.id, QString());
    for (const VolumePtr& volume : std::as_const(book.volumeList)) {
        volume->bookId = book.id;
        for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
            prepareEntry(*chapter, book.id, volume->id);
    }
    for (const ChapterPtr& chapter : std::as_const(book.chapterList))
        prepareEntry(*chapter, book.id, QString());

    const QString name = book.name;
    bool stored = false;
    try {
        // The worker gets the book to itself: nothing on this thread touches it again.
        auto shared = std::make_shared<BookEntity>(std::move(book));
        auto store = [shared](SqlExecutor& ex) { storeBook(ex, *shared); };
        auto transaction = TBBase::runTransaction(std::move(store));
        stored = co_await std::move(transaction);
    } catch (const std::exception& e) {
        // Opening the database failed before the transaction began.
        LogUtil::e(QStringLiteral("导入书籍失败: ") + QString::fromUtf8(e.what()));
        stored = false;
    }
    HUDUtil::showToast(importToast(name, stored, stored ? QString() : kNotStored));
    co_return stored;
}

qint64 BookIEUtil::maxImportFileSize() {
    return importLimit();
}

void BookIEUtil::setMaxImportFileSize(qint64 bytes) {
    importLimit() = bytes > 0 ? bytes : defaultMaxImportFileSize;
}

QString BookIEUtil::tooLargeReason() {
    const qint64 limit = maxImportFileSize();
    constexpr qint64 mb = 1024 * 1024;
    const QString size = limit % mb == 0     ? QStringLiteral("%1 MB").arg(limit / mb)
                         : limit % 1024 == 0 ? QStringLiteral("%1 KB").arg(limit / 1024)
                                             : QStringLiteral("%1 字节").arg(limit);
    return QStringLiteral("文件大于 %1 的上限").arg(size);
}

QString BookIEUtil::readFileData(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" ") + file.errorString());
        setWhy(why, kUnreadable);
        return {};
    }
    if (file.size() > maxImportFileSize()) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" is larger than ") +
                   QString::number(maxImportFileSize()) + QStringLiteral(" bytes"));
        setWhy(why, tooLargeReason());
        return {};
    }
    // One read of the size just checked; a byte more means the file grew meanwhile.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    char extra = 0;
    if (file.read(bytes.data(), bytes.size()) != bytes.size() || file.read(&extra, 1) != 0) {
        LogUtil::e(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" changed while read"));
        setWhy(why, kUnreadable);
        return {};
    }
    if (TextCodecUtil::looksLikeUtf16(bytes)) {
        // GBK would read UTF-16 as garbage: this is UTF-16 or no text at all.
        if (std::optional<QString> text = TextCodecUtil::decodeUtf16Strict(bytes))
            return *text;
        LogUtil::e(QStringLiteral("UTF-16 解码失败: ") + path);
        setWhy(why, kEncoding);
        return {};
    }
    if (std::optional<QString> text = TextCodecUtil::decodeUtf8Strict(bytes))
        return *text;
    LogUtil::e(QStringLiteral("UTF-8 解码失败: ") + path);
    if (std::optional<QString> text = TextCodecUtil::decodeGbkStrict(bytes))
        return *text;
    LogUtil::e(QStringLiteral("GBK 解码失败: ") + path);
    setWhy(why, kEncoding);
    return {};
}

QString BookIEUtil::extractTextFromDocx(const QString& path, QString* why) {
    QString error;
    QString text = DocxUtil::extractText(path, &error);
    if (!error.isEmpty()) {
        LogUtil::e(QStringLiteral("docx 解析失败: ") + path + QStringLiteral(" ") + error);
        setWhy(why, QFileInfo::exists(path) ? kNotDocx : kUnreadable);
        return {};
    }
    return text;
}
