/*
 * Keeps a list of a book's rows in the order the user drags them into. A drag goes through
 * reorder() to change the model, and showRows() then takes the keys from it again; once the list
 * reports the drop done, the store is asked to save and gets the order from placements(). The
 * stored result comes back through stamp() and a repaint. start() must wait until the derived view
 * is built, since the read ends in its virtual methods.
 */
#include "pages/book/widgets/catalogue_sort_view.h"

#include "base/async.h"
#include "base/time_util.h"
#include "pages/book/dialogs/catalogue_mode_common.h"
#include "widget/reorderable_list.h"

#include <QPointer>

CatalogueSortView::CatalogueSortView(QString bookId, std::function<void()> onClose, EditorConfigLogic* config,
                                     QWidget* parent)
    : QWidget(parent)
    , bookId_(std::move(bookId))
    , onClose_(std::move(onClose))
    , config_(config)
    , list_(new ReorderableList)
    , store_(new SortOrderStore([this] { return placements(); }, this)) {
    header_ = catalogue_mode::buildSortView(
        this, list_, rowHeight, config_, onClose_, [this](const QString& key) { return makeRow(key); },
        [this](const QString& dragged, const QString& target) {
            if (!reorder(dragged, target))
                return false;
            showRows();
            return true;
        });
    connect(list_, &ReorderableList::reorderDone, store_, [this] { store_->request(); });
    connect(store_, &SortOrderStore::stored, this, [this](const SortOrderStore::Result& result) {
        // The rows show the written stamps.
        stamp(result);
        updateRows();
    });
}

void CatalogueSortView::start(const char* readName) {
    fireAndForget(readBook(), QString::fromLatin1(readName));
}

QCoro::Task<> CatalogueSortView::readBook() {
    // The view can be destroyed while the read is suspended; the guard is then null and the
    // coroutine ends without touching a member.
    QPointer<CatalogueSortView> self(this);
    auto read = SortOrderStore::readBook(bookId_);
    const BookPtr book = co_await std::move(read);
    if (!self)
        co_return;
    // The row keys come from the model, so it is filled first; loaded_ is set before the signal so
    // that a slot asking isLoaded() gets true.
    loadModel(book.get());
    list_->setKeys(rowKeys());
    loaded_ = true;
    Q_EMIT loaded();
}

void CatalogueSortView::showRows() {
    list_->setKeys(rowKeys());
    updateRows();
}

void CatalogueSortView::updateRows() {
    for (const QString& key : list_->keys())
        if (QWidget* row = list_->row(key))
            row->update();
}

QWidget* CatalogueSortView::makeChapterRow(std::function<ChapterPtr()> chapter) {
    return new CatalogueModeRow(
        [chapter = std::move(chapter)] {
            // The chapter is fetched inside the callback, so a look built later has the current
            // title and time; a null chapter gives the default look.
            CatalogueRowLook look;
            const ChapterPtr c = chapter();
            if (!c)
                return look;
            look.title = c->title.trimmed();
            look.leftInset = c->volumeId.isEmpty() ? 30 : 45;
            look.subtitle =
                QStringLiteral("%1字   %2").arg(c->wordCount).arg(TimeUtil::dateTimeStr(c->updatedAt));
            look.handle = true;
            return look;
        },
        rowHeight, config_);
}
