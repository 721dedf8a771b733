/*
 * Creates outline entries, volumes and chapters at the end of their lists, and reads a text file
 * as material for a new chapter. Each create method fills a record with a fresh id, then finds the
 * next sort and inserts the row in one transaction; it returns the record, or null if the
 * transaction fails. readImportChapter() stores nothing: it yields a title and content, or none
 * when the file cannot be used.
 */
#include "pages/book/logics/catalogue_store.h"

#include "base/id_util.h"
#include "base/log_util.h"
#include "base/string_util.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "services/book_io/book_ie_util.h"
#include "services/book_io/book_marker_format.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <memory>

QCoro::Task<ChapterPtr> CatalogueStore::createOutline(QString bookId, QString title, int type, bool indent) {
    auto record = std::make_shared<ChapterEntity>();
    record->id = IDUtil::getId();
    record->bookId = bookId;
    record->title = title;
    // Types outside the range are pulled to its nearest end: 0 becomes 1 and 9 becomes 6.
    record->type = std::clamp(type, 1, 6);
    record->content = indent ? QStringLiteral("\u3000\u3000") : QString();
    auto task = TBBase::runTransaction([record](SqlExecutor& ex) {
        TBChapter chapters;
        // Reading the highest sort and inserting belong in the same transaction, so that no other
        // write can take the number in between. If the highest is 3, the entry gets 4.
        record->sort = chapters.getChapterMaxSort(ex, record->bookId, QString(), true) + 1;
        chapters.createChapter(ex, *record);
    });
    if (!co_await std::move(task))
        co_return ChapterPtr();
    co_return ChapterPtr(record);
}

QCoro::Task<VolumePtr> CatalogueStore::createVolume(QString bookId, QString name) {
    const QString title = BookMarkerFormat::trimmedLeft(name).toString();
    // Only the left side is trimmed, and a name with nothing left after that gives null before any
    // transaction starts.
    if (title.isEmpty())
        co_return VolumePtr();
    auto record = std::make_shared<VolumeEntity>();
    record->id = IDUtil::getId();
    record->bookId = bookId;
    record->title = title;
    auto task = TBBase::runTransaction([record](SqlExecutor& ex) {
        TBVolume volumes;
        record->sort = volumes.getVolumeMaxSort(ex, record->bookId) + 1;
        volumes.createVolume(ex, *record);
    });
    if (!co_await std::move(task))
        co_return VolumePtr();
    co_return VolumePtr(record);
}

QCoro::Task<ChapterPtr> CatalogueStore::createChapter(QString bookId, QString volumeId, QString title,
                                                      QString content) {
    auto record = std::make_shared<ChapterEntity>();
    record->id = IDUtil::getId();
    record->bookId = bookId;
    record->volumeId = volumeId;
    record->title = title;
    record->content = content;
    // Counted here from the same content that is inserted, so the stored count matches the text
    // from the start.
    record->wordCount = StringUtil::getTextContentCount(record->content);
    record->type = ChapterEntity::chapterType;
    auto task = TBBase::runTransaction([record](SqlExecutor& ex) {
        TBChapter chapters;
        // The highest sort is looked up for the given volumeId, so numbering runs separately per
        // volume.
        record->sort = chapters.getChapterMaxSort(ex, record->bookId, record->volumeId, false) + 1;
        chapters.createChapter(ex, *record);
    });
    if (!co_await std::move(task))
        co_return ChapterPtr();
    co_return ChapterPtr(record);
}

std::optional<CatalogueStore::ImportedChapter> CatalogueStore::readImportChapter(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogUtil::e(QStringLiteral("导入章节: cannot read ") + path + QStringLiteral(" ") +
                   file.errorString());
        return std::nullopt;
    }
    // Checked before readAll(), so an oversized file is never loaded into memory.
    if (file.size() > BookIEUtil::maxImportFileSize()) {
        LogUtil::e(QStringLiteral("导入章节: ") + path + QStringLiteral(" is too large"));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString content = decoder.decode(bytes);
    // The decoder puts replacement characters where bytes are invalid and notes the error.
    // Rejecting the file keeps such damaged text out of a chapter.
    if (decoder.hasError()) {
        LogUtil::w(QStringLiteral("导入章节: not UTF-8: ") + path);
        return std::nullopt;
    }
    ImportedChapter out;
    // The title is the file name without its folder: "notes/One.txt" gives "One".
    out.title = QFileInfo(path).fileName().remove(QStringLiteral(".txt"));
    out.content = std::move(content);
    return out;
}
