/*
 * Lists, restores and purges one book's trashed chapters through TrashUtil, next to the volumes
 * read from TBVolume. load() fills both member lists and emits changed; the other operations
 * change records first and then go through load(). The coroutines can outlive their object, so
 * after a suspension they test a QPointer before they touch a member.
 */
#include "pages/book/logics/chapter_trash_logic.h"

#include "data/local/tb_volume.h"
#include "services/trash/trash_util.h"

#include <QPointer>

ChapterTrashLogic::ChapterTrashLogic(QString bookId, QObject* parent)
    : QObject(parent)
    , bookId_(std::move(bookId)) {}

QString ChapterTrashLogic::volumeTitle(const QString& volumeId) const {
    for (const VolumePtr& v : volumes_)
        if (v->id == volumeId)
            return v->title;
    return {};
}

QCoro::Task<bool> ChapterTrashLogic::load() {
    QPointer<ChapterTrashLogic> self(this);
    const QString bookId = bookId_;
    VolumeListFilter filter;
    filter.bookId = bookId;
    auto volumesRead = TBVolume().findVolumeList(filter);
    QList<VolumePtr> volumes = co_await std::move(volumesRead);
    if (!self)
        co_return false;
    auto deletedRead = TrashUtil::instance().getDeletedChaptersByBookId(bookId);
    QList<ChapterPtr> deleted = co_await std::move(deletedRead);
    if (!self)
        co_return false;
    // Both lists are taken only after both reads, with no suspension in between, so a slot of
    // changed finds chapters and volumes of the same load.
    volumes_ = std::move(volumes);
    deleted_ = std::move(deleted);
    Q_EMIT changed({});
    co_return true;
}

QCoro::Task<bool> ChapterTrashLogic::restoreChapter(ChapterPtr chapter) {
    QPointer<ChapterTrashLogic> self(this);
    auto restore = TrashUtil::instance().restoreChapter(*chapter);
    const bool ok = co_await std::move(restore);
    if (self && ok) {
        auto reload = load();
        co_await std::move(reload);
    }
    co_return ok;
}

QCoro::Task<bool> ChapterTrashLogic::hardDeleteChapter(ChapterPtr chapter) {
    QPointer<ChapterTrashLogic> self(this);
    auto remove = TrashUtil::instance().hardDeleteChapter(*chapter);
    const bool ok = co_await std::move(remove);
    // Reloads after a failed deletion too, unlike restoreChapter, which then leaves the list alone
    // and emits nothing.
    if (self) {
        auto reload = load();
        co_await std::move(reload);
    }
    co_return ok;
}

QCoro::Task<int> ChapterTrashLogic::cleanTrash() {
    QPointer<ChapterTrashLogic> self(this);
    // A copy, since the loop suspends: a load() meanwhile would replace deleted_, and the
    // remaining deletions go on even when this object is destroyed.
    const QList<ChapterPtr> records = deleted_;
    int failed = 0;
    for (const ChapterPtr& record : records) {
        auto remove = TrashUtil::instance().hardDeleteChapter(*record);
        if (!co_await std::move(remove))
            ++failed;
    }
    if (self) {
        try {
            auto reload = load();
            co_await std::move(reload);
        } catch (const std::exception& e) {
            // The mapper has logged it; the count still reaches the caller.
            Q_UNUSED(e);
        }
    }
    co_return failed;
}
