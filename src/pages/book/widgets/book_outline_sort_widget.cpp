#include "pages/book/widgets/book_outline_sort_widget.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/time_util.h"
#include "pages/book/widgets/catalogue_mode_common.h"
#include "widget/reorderable_list.h"

#include <QPointer>

namespace {
constexpr int rowHeight = 50;
} // namespace

BookOutlineSortWidget::BookOutlineSortWidget(QString bookId, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , bookId_(std::move(bookId))
    , onClose_(std::move(onClose))
    , list_(new ReorderableList)
    , store_(new SortOrderStore([this] { return model_.placements(); }, this)) {
    header_ = catalogue_mode::buildSortView(
        this, list_, rowHeight, onClose_, [this](const QString& key) { return makeRow(key); },
        [this](const QString& dragged, const QString& target) {
            if (!model_.reorder(dragged, target))
                return false;
            list_->setKeys(model_.rowKeys());
            return true;
        });
    connect(list_, &ReorderableList::reorderDone, store_, [this] { store_->request(); });
    connect(store_, &SortOrderStore::stored, this, [this](const SortOrderStore::Result& result) {
        for (const QString& id : result.chapterIds)
            if (const ChapterPtr entry = model_.entry(QStringLiteral("c:") + id)) {
                entry->updatedAt = result.updatedAt.value(id, entry->updatedAt);
                entry->dirty = result.dirty.value(id, entry->dirty);
            }
        updateRows();
    });
    fireAndForget(getBook(), QStringLiteral("outline sort read"));
}

QCoro::Task<> BookOutlineSortWidget::getBook() {
    QPointer<BookOutlineSortWidget> self(this);
    auto read = SortOrderStore::readBook(bookId_);
    const BookPtr book = co_await std::move(read);
    if (!self)
        co_return;
    if (book)
        model_.load(*book);
    else
        model_.clear();
    list_->setKeys(model_.rowKeys());
    loaded_ = true;
    Q_EMIT loaded();
}

QWidget* BookOutlineSortWidget::makeRow(const QString& key) {
    return new CatalogueModeRow(
        [this, key] {
            CatalogueRowLook look;
            const ChapterPtr e = model_.entry(key);
            if (!e)
                return look;
            look.title = e->title.trimmed();
            look.leftInset = e->volumeId.isEmpty() ? 30 : 45;
            look.subtitle =
                QStringLiteral("%1字   %2").arg(e->wordCount).arg(TimeUtil::dateTimeStr(e->updatedAt));
            look.handle = true;
            return look;
        },
        rowHeight);
}

void BookOutlineSortWidget::updateRows() {
    for (const QString& key : list_->keys())
        if (QWidget* row = list_->row(key))
            row->update();
}
