/*
 * Loads a book's live volumes for a row list and keeps the selected row inside it. Creating a
 * volume reloads the list first and then moves the selection to the last row. Row numbers run one
 * ahead of list indexes, because the top-level row has no volume behind it.
 */
#include "pages/book/logics/move_volume_logic.h"

#include "appearance/hud_util.h"
#include "data/local/tb_volume.h"
#include "pages/book/logics/catalogue_store.h"
#include "services/book_io/book_marker_format.h"

QCoro::Task<> MoveVolumeLogic::load() {
    VolumeListFilter filter;
    filter.bookId = bookId_;
    filter.isDeleted = false;
    filter.isExpunged = false;
    const quint64 generation = ++loadGeneration_;
    auto task = TBVolume().findVolumeList(filter);
    QList<VolumePtr> volumes = co_await std::move(task);
    // A read that finishes after a newer one must not put the older list back.
    if (generation != loadGeneration_)
        co_return;
    volumes_ = std::move(volumes);
    // Pulls the selection back when the list has shrunk: with 2 volumes left the last row is 2, so
    // a selection of 5 becomes 2.
    selected_ = std::min(selected_, rowCount() - 1);
}

QCoro::Task<bool> MoveVolumeLogic::createVolume(QString name) {
    if (BookMarkerFormat::isBlank(name)) {
        HUDUtil::showToast(emptyName);
        co_return false;
    }
    auto task = CatalogueStore::createVolume(bookId_, name);
    VolumePtr created = co_await std::move(task);
    if (!created)
        co_return false;
    co_await load();
    selected_ = int(volumes_.size());
    co_return true;
}

void MoveVolumeLogic::select(int row) {
    if (row >= 0 && row < rowCount())
        selected_ = row;
}

QString MoveVolumeLogic::chosenId() const {
    if (selected_ <= 0 || selected_ > volumes_.size())
        return QString();
    return volumes_.at(selected_ - 1)->id;
}
