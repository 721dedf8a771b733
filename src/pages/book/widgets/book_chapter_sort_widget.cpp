#include "pages/book/widgets/book_chapter_sort_widget.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/time_util.h"
#include "pages/book/widgets/catalogue_mode_common.h"
#include "widget/reorderable_list.h"

#include <QPointer>

namespace {
constexpr int rowHeight = 50;
} // namespace

BookChapterSortWidget::BookChapterSortWidget(QString bookId, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , bookId_(std::move(bookId))
    , onClose_(std::move(onClose))
    , list_(new ReorderableList)
    , store_(new SortOrderStore([this] { return model_.placements(); }, this)) {
    header_ = catalogue_mode::buildSortView(
        this, list_, rowHeight, onClose_, [this](const QString& key) { return makeRow(key); },
        [this](const QString& dragged, const QString& target) { return onReorder(dragged, target); });
    connect(list_, &ReorderableList::reorderDone, store_, [this] { store_->request(); });
    connect(store_, &SortOrderStore::stored, this, [this](const SortOrderStore::Result& result) {
        // The rows show the written stamps.
        for (const QString& id : result.chapterIds)
            if (const ChapterPtr chapter = model_.chapter(QStringLiteral("c:") + id)) {
                chapter->updatedAt = result.updatedAt.value(id, chapter->updatedAt);
                chapter->dirty = result.dirty.value(id, chapter->dirty);
            }
        for (const QString& id : result.volumeIds)
            if (const VolumePtr volume = model_.volume(QStringLiteral("v:") + id)) {
                volume->updatedAt = result.updatedAt.value(id, volume->updatedAt);
                volume->dirty = result.dirty.value(id, volume->dirty);
            }
        updateRows();
    });
    fireAndForget(getBook(), QStringLiteral("chapter sort read"));
}

QCoro::Task<> BookChapterSortWidget::getBook() {
    QPointer<BookChapterSortWidget> self(this);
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

QWidget* BookChapterSortWidget::makeRow(const QString& key) {
    CatalogueRowLook fallback;
    if (model_.volume(key)) {
        auto* row = new CatalogueModeRow(
            [this, key] {
                CatalogueRowLook look;
                const VolumePtr v = model_.volume(key);
                if (!v)
                    return look;
                look.title = v->title;
                look.arrow = v->isExpanded;
                look.subtitle = QStringLiteral("%1章   %2字").arg(v->chapterCount()).arg(v->wordCount());
                look.handle = !v->isExpanded;
                return look;
            },
            rowHeight);
        row->setCursor(Qt::PointingHandCursor);
        row->setOnTap([this, key](QWidget*, QPoint) {
            if (list_->isDragging() || !model_.switchExpand(key))
                return;
            list_->setKeys(model_.rowKeys());
            updateRows();
        });
        return row;
    }
    return new CatalogueModeRow(
        [this, key] {
            CatalogueRowLook look;
            const ChapterPtr c = model_.chapter(key);
            if (!c)
                return look;
            look.title = c->title.trimmed();
            look.leftInset = c->volumeId.isEmpty() ? 30 : 45;
            look.subtitle =
                QStringLiteral("%1字   %2").arg(c->wordCount).arg(TimeUtil::dateTimeStr(c->updatedAt));
            look.handle = true;
            return look;
        },
        rowHeight);
}

bool BookChapterSortWidget::onReorder(const QString& dragged, const QString& target) {
    if (!model_.reorder(dragged, target))
        return false;
    list_->setKeys(model_.rowKeys());
    updateRows();
    return true;
}

void BookChapterSortWidget::updateRows() {
    for (const QString& key : list_->keys())
        if (QWidget* row = list_->row(key))
            row->update();
}
