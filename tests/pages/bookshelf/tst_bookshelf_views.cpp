/*
 * Drives the bookshelf's pages and dialogs with clicks and typed text, then compares what is
 * shown, stored and called back. init opens a new host over an emptied shelf; a test adds rows,
 * sets a page or shows a dialog on that host, acts on it and waits with the QTRY_ macros, because
 * loads and saves finish later through the event loop. Tests replace the file picker and the
 * cropper to choose their answers, and hold the image worker back to look at the time before a
 * picture is read.
 */
#include "app/studio_presenters.h"
#include "base/file_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/dialogs/move_group_dialog.h"
#include "pages/bookshelf/logics/edit_book_logic.h"
#include "pages/bookshelf/widgets/book_list_item_widget.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "platform/file_picker.h"
#include "services/images/local_image_loader.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/held_image_worker.h"
#include "support/recording_hud.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "widget/mouse_hover.h"
#include "widget/settings_list_item_widget.h"
#include "widget/themed_label.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

using quill_test::addShelfBook;
using quill_test::addShelfGroup;
using quill_test::awaitTask;

namespace {
// Clicks two pixels in from the top-left corner, where QTest would take the centre by default. A
// failed QVERIFY returns from this helper alone: the test is marked failed, but its caller runs
// on.
void click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
}
} // namespace

// The host is shared by the helpers and tests but lives for one test function or data row: init
// makes it and cleanup drops it. The helpers look widgets up afresh at each call, so a result
// should not be kept across a reload or a closed dialog.
class TestBookshelfViews : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;

    // Null when the page on top of the navigator is something other than a shelf, for example
    // after a push to the trash.
    BookshelfPage* shownShelf(BookshelfContainerPage* container) {
        return qobject_cast<BookshelfPage*>(container->navigator()->currentPage());
    }
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }
    // Finds menu entries and the like by accessible name. Hidden widgets are passed over, so null
    // also means "not shown yet" and the call can be polled with QTRY_VERIFY.
    QWidget* named(const QString& accessibleName) const {
        for (auto* w : host->findChildren<QWidget*>())
            if (w->accessibleName() == accessibleName && w->isVisible())
                return w;
        return nullptr;
    }

    // The cover has no name to search by, so it is told from the form's other hover areas by its
    // exact size. A dialog must be open, because topCard() is dereferenced unchecked.
    MouseHover* editDialogCover() const {
        for (auto* hover : topCard()->findChildren<MouseHover*>())
            if (hover->size() == EditBookLogic::coverBox)
                return hover;
        return nullptr;
    }
    // Group tiles hold another alternative of the item variant, for which get_if gives null, so a
    // group with the same id is not matched. Null when the book has no tile.
    static ShelfCell* bookCell(BookshelfPage* page, const QString& id) {
        for (ShelfCell* c : page->grid()->cells())
            if (const auto* book = std::get_if<BookPtr>(&c->item()); book && (*book)->id == id)
                return c;
        return nullptr;
    }
    // The grab is measured in its own pixels, so the centre is right at a scaled display too.
    static QRgb centreOf(QWidget* w) {
        const QImage shot = w->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }
    // The margins leave room for small colour shifts from scaling or lossy compression: (254, 0,
    // 0) counts as red, (200, 0, 0) does not.
    static bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
    // Writes a cover where the book form keeps its covers and gives the path a book stores.
    static QString writeSandboxCover(const QString& relative, const QByteArray& bytes) {
        const QString path = FileUtil::rootPath() + QLatin1Char('/') + relative;
        // The folder must exist before the write, since opening a file for writing does not create
        // its parents.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!quill_test::writeFile(path, bytes))
            return {};
        return relative;
    }

private Q_SLOTS:
    // QTest runs this before each test function and each data row. The image cache is static and
    // survives the host, so a picture decoded in one test could otherwise show in the next without
    // being read.
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("shelf_views_hive"));
        QVERIFY(host);
        quill_test::clearShelf();
        LocalImageLoader::clearCache();
    }
    // The host goes first, so its widgets are destroyed while the hive is still open.
    void cleanup() {
        host.reset();
        HiveUtil::close();
    }

    void routeTable_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("rootShelf");
        QTest::newRow("group") << "/bookGroup"
                               << "g1" << false;
        QTest::newRow("sort root") << "/bookSort"
                                   << "" << false;
        QTest::newRow("batch") << "/bookBatchEdit"
                               << "g1" << false;
        QTest::newRow("trash") << "/bookTrash"
                               << "" << false;
        QTest::newRow("root") << "/"
                              << "" << true;
        // This row and the next pin the match down as exact and case-sensitive: one letter too
        // many, or a small "t" in "/booktrash", falls back to the root shelf.
        QTest::newRow("unknown") << "/bookGroups"
                                 << "" << true;
        QTest::newRow("case") << "/booktrash"
                              << "" << true;
    }
    void routeTable() {
        QFETCH(QString, route);
        QFETCH(QString, argument);
        QFETCH(bool, rootShelf);
        // The built page gets no parent here, so the unique_ptr owns it and deletes it at the end
        // of the row.
        std::unique_ptr<QWidget> page(
            BookshelfContainerPage::buildRoute(route, argument, std::make_shared<ShelfPresenter>()));
        QCOMPARE(qobject_cast<BookshelfPage*>(page.get()) != nullptr, rootShelf);
        if (!rootShelf)
            QCOMPARE(page->objectName(), route);
    }

    // A pushed page, popped, reloads its pusher once; the stack is kept while the tab is hidden.
    void pushPopReloadsOnce() {
        // Load counts trace the path: 1 after the first show, still on the trash route after hide
        // and show, 2 after the pop.
        auto* container = new BookshelfContainerPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(container);
        BookshelfPage* shelf = shownShelf(container);
        QVERIFY(shelf);
        QTRY_COMPARE(shelf->logic()->loadCount(), 1);
        click(shelf->trashLink());
        BookshelfNavigator* nav = container->navigator();
        QCOMPARE(nav->currentRoute(), QStringLiteral("/bookTrash"));
        container->hide();
        container->show();
        QCOMPARE(nav->currentRoute(), QStringLiteral("/bookTrash"));
        QVERIFY(nav->pop());
        QTRY_COMPARE(shelf->logic()->loadCount(), 2);
        // A second reload would arrive through the event loop after the count has reached 2, so
        // the loop gets 20 ms to bring it before the count is compared again.
        QTest::qWait(20);
        QCOMPARE(shelf->logic()->loadCount(), 2);
        // The shelf is the bottom of the stack, so a further pop reports false.
        QVERIFY(!nav->pop());
    }

    // The empty shelf holds one "点击新建书籍" tile without name or counts; it opens the create dialog.
    void emptyShelfAndCreate() {
        auto* page = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(page);
        QTRY_COMPARE(page->logic()->loadCount(), 1);
        QCOMPARE(page->grid()->cells().size(), 1);
        ShelfCell* cell = page->grid()->cells().first();
        const BookPtr placeholder = std::get<BookPtr>(cell->item());
        QCOMPARE(placeholder->name, QStringLiteral("点击新建书籍"));
        QCOMPARE(placeholder->author, QStringLiteral("佚名"));
        // A right click on the placeholder opens no dialog; the left click below does.
        QTest::mouseClick(cell->cover(), Qt::RightButton);
        QCOMPARE(host->dialogCount(), 0);
        click(cell->cover());
        QTRY_VERIFY(topCard());
        auto* name = topCard()->findChild<QLineEdit*>();
        name->setText(QStringLiteral("新书"));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_COMPARE(host->dialogCount(), 0);
        QTRY_COMPARE(page->grid()->cells().size(), 1);
        // The new book takes the placeholder's place, so the shelf has one tile before and after.
        // The size check above can pass before the reload; the name is what shows that the book
        // arrived.
        QTRY_COMPARE(std::get<BookPtr>(page->grid()->cells().first()->item())->name, QStringLiteral("新书"));
    }

    // The counts overlay shows for a hovered book only.
    void countsOverlay() {
        addShelfBook(QStringLiteral("a"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        auto* page = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(page);
        QTRY_COMPARE(page->grid()->cells().size(), 2);
        ShelfCell* book = page->grid()->cells().at(0);
        ShelfCell* group = page->grid()->cells().at(1);
        // The hover signal is emitted by hand, so the test does not depend on where the real
        // cursor is.
        Q_EMIT book->cover()->hoverChanged(true);
        Q_EMIT group->cover()->hoverChanged(true);
        QVERIFY(book->countsVisible());
        QVERIFY(!group->countsVisible());
        BookEntity figures;
        figures.volumeCount = 2;
        figures.chapterWordCount = 300;
        figures.outlineWordCount = 45;
        // Row 0 is the volume count and row 3 the total, which adds chapter and outline words: 300
        // + 45 = 345.
        const auto rows = ShelfCell::countRows(figures);
        QCOMPARE(std::get<1>(rows.at(0)), QStringLiteral("2"));
        QCOMPARE(std::get<0>(rows.at(3)), QStringLiteral("总字数: "));
        QCOMPARE(std::get<1>(rows.at(3)), QStringLiteral("345"));
    }

    // A name and an author of 100,000 characters (another device synced them) cost a tile what it
    // shows, hovered or not: its painting holds a few hundred characters, not all of them. So do a
    // group's name and its page's header.
    void longTextsCostWhatShows() {
        const QString endless(100'000, QChar(0x5B57));
        BookEntity b;
        b.id = QStringLiteral("long");
        b.name = endless;
        b.author = endless;
        b.sort = 1;
        awaitTask(TBBook().createBook(b));
        GroupEntity g;
        g.id = QStringLiteral("g");
        g.name = endless;
        g.sort = 2;
        awaitTask(TBGroup().createGroup(g));
        auto* page = new BookshelfPage(std::make_shared<ShelfPresenter>());
        host->setContent(page);
        QTRY_COMPARE(page->grid()->cells().size(), 2);
        for (ShelfCell* cell : page->grid()->cells()) {
            for (const bool hovered : {false, true}) {
                Q_EMIT cell->cover()->hoverChanged(hovered);
                // QPicture records the paint commands with their text, so its size shows how many
                // characters were handed to the painter. Painting the full name would take 100,000
                // characters at two bytes, about 200,000 bytes, well past the limit of 65,536.
                QPicture picture;
                {
                    // The inner scope ends the painter before size() is read, as the recording is
                    // complete only once painting has ended.
                    QPainter p(&picture);
                    cell->render(&p);
                }
                QVERIFY2(picture.size() < 64 * 1024, qPrintable(QString::number(picture.size())));
            }
        }
        // The header takes its width from its text, so a bounded width means the long name was
        // shortened before it was measured.
        ShelfBackButton back(endless, QFont::Medium);
        QVERIFY(back.width() < 600);
    }

    // "取消" saves nothing; "确定" closes first and then hands over the edited record.
    void editDialogCallsBackAfterClose() {
        addShelfBook(QStringLiteral("e"), 1);
        QStringList calls;
        EditBookDialog dialog;
        dialog.book = *awaitTask(TBBook().findBook(QStringLiteral("e"), false));
        // Notes the number of open dialogs at the moment of the call, so "open=0" proves that the
        // form had closed before the record was handed over.
        dialog.callback = [&](const BookEntity& saved) {
            calls << QStringLiteral("%1 open=%2").arg(saved.name).arg(host->dialogCount());
        };
        dialog.show(*host);
        auto* name = topCard()->findChild<QLineEdit*>();
        QCOMPARE(name->text(), QStringLiteral("书e"));
        // The spaces around the name are trimmed on saving, which is why both the callback and the
        // stored row have "改名".
        name->setText(QStringLiteral(" 改名 "));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_COMPARE(calls, QStringList{QStringLiteral("改名 open=0")});
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("e"), false))->name, QStringLiteral("改名"));

        // The same dialog object is shown a second time. Cancelling leaves one call in the list
        // and the name from the first round in the table.
        dialog.show(*host);
        topCard()->findChild<QLineEdit*>()->setText(QStringLiteral("不存"));
        click(quill_test::dialogButton(topCard(), QStringLiteral("取消")));
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("e"), false))->name, QStringLiteral("改名"));
    }

    // A picked picture goes, whole, to the crop step the dialog was given, at the cover's ratio.
    void editDialogCropsThePickedCover() {
        QTemporaryDir folder;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString path = folder.filePath(QStringLiteral("cover.png"));
        QVERIFY(picture.save(path));
        // Replaces the system's file dialog with a coroutine that answers at once with the path.
        FilePicker::setOpen([path](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> answer = path;
            co_return answer;
        });
        // The picker is shared by the whole process. A failing QCOMPARE returns from the test
        // early, and the guard puts the default back on that path too.
        auto restore = qScopeGuard([] { FilePicker::setOpen({}); });
        QList<double> ratios;
        QList<QSize> inputs;
        EditBookDialog dialog;
        // The third argument, which would hand back the cropped bytes, is left uncalled: this test
        // looks at what goes into the crop step. An input of 40 x 30 shows that the picture was
        // not cut or scaled on the way.
        dialog.cropper = [&](QByteArray bytes, double ratio, std::function<void(QByteArray)>) {
            ratios << ratio;
            inputs << QImage::fromData(bytes).size();
        };
        dialog.show(*host);
        MouseHover* cover = editDialogCover();
        QVERIFY(cover);
        click(cover);
        QTRY_COMPARE(ratios, QList<double>{EditBookDialog::coverRatio});
        QCOMPARE(inputs, QList<QSize>{QSize(40, 30)});
        // The form stays open beneath the crop step.
        QCOMPARE(host->dialogCount(), 1);
    }

    // A picked file that is no picture, or has more pixels than the image cap, gives "图片读取失败"
    // and opens no crop step; the cover picked before and the typed name stay and are saved.
    void editDialogRefusesABadPick_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged") << quill_test::damagedPicture();
        QTest::newRow("past the pixel cap") << quill_test::hugePicture();
    }
    void editDialogRefusesABadPick() {
        QFETCH(QByteArray, content);
        RecordingHud hud;
        QTemporaryDir folder;
        const QString good = folder.filePath(QStringLiteral("good.png"));
        const QString bad = folder.filePath(QStringLiteral("bad.png"));
        QVERIFY(quill_test::writeFile(good, quill_test::solidPicture(QSize(40, 30), Qt::blue)));
        QVERIFY(quill_test::writeFile(bad, content));
        // The picker reads this variable by reference, so changing it between two clicks changes
        // what the next pick returns.
        QString answer = good;
        FilePicker::setOpen([&answer](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> path = answer;
            co_return path;
        });
        auto restore = qScopeGuard([] { FilePicker::setOpen({}); });
        // Red, while the picked file is blue, so the comparison at the end can tell the cropped
        // bytes from the original ones.
        const QByteArray cropped = quill_test::solidPicture(QSize(22, 30), Qt::red);
        int crops = 0;
        std::optional<BookEntity> saved;
        EditBookDialog dialog;
        dialog.callback = [&saved](const BookEntity& book) { saved = book; };
        // Hands the cropped bytes back at once, as if the user had confirmed the crop without
        // delay.
        dialog.cropper = [&](QByteArray, double, std::function<void(QByteArray)> done) {
            ++crops;
            done(cropped);
        };
        dialog.show(*host);
        topCard()->findChild<QLineEdit*>()->setText(QStringLiteral("留着"));
        MouseHover* cover = editDialogCover();
        QVERIFY(cover);
        click(cover);
        QTRY_COMPARE(crops, 1);
        answer = bad;
        click(cover);
        // The toast marks the end of the second read, so the crop count is checked after it.
        // Checked earlier, it would still be 1 simply because nothing had been read.
        QTRY_COMPARE(hud.toasts, QStringList{QStringLiteral("图片读取失败")});
        QCOMPARE(crops, 1);
        QCOMPARE(host->dialogCount(), 1);
        QCOMPARE(topCard()->findChild<QLineEdit*>()->text(), QStringLiteral("留着"));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_VERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("留着"));
        // The book stores its cover relative to the root path. The file must equal the cropped
        // bytes exactly, so the save may not encode the picture again.
        QFile file(FileUtil::rootPath() + QLatin1Char('/') + saved->cover);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), cropped);
    }

    // The form closed while the picked file and the book's own cover are still being read: nothing
    // is applied to the gone form and no crop step opens (the sanitizers catch a use after free).
    void editDialogClosedWhileReading() {
        RecordingHud hud;
        QTemporaryDir folder;
        const QString picked = folder.filePath(QStringLiteral("picked.png"));
        QVERIFY(quill_test::writeFile(picked, quill_test::solidPicture(QSize(40, 30), Qt::blue)));
        bool asked = false;
        FilePicker::setOpen([&](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            asked = true;
            std::optional<QString> path = picked;
            co_return path;
        });
        auto restore = qScopeGuard([] { FilePicker::setOpen({}); });
        addShelfBook(QStringLiteral("e"), 1);
        // The cover goes into this copy and not into the table. The dialog gets it through
        // dialog.book, so the form has a cover of its own to read while the picked file waits as
        // well.
        BookEntity book = *awaitTask(TBBook().findBook(QStringLiteral("e"), false));
        book.cover = writeSandboxCover(QStringLiteral("quill_images/cover_7.jpg"),
                                       quill_test::solidPicture(QSize(300, 400), Qt::red));
        int crops = 0;
        {
            // Declared before the dialog, and so destroyed after it: the reads stay held until the
            // dialog object is gone.
            HeldImageWorker held;
            EditBookDialog dialog;
            dialog.book = book;
            dialog.callback = [](const BookEntity&) {};
            dialog.cropper = [&crops](QByteArray, double, std::function<void(QByteArray)>) { ++crops; };
            dialog.show(*host);
            click(editDialogCover());
            // Waits until the picker has been asked; without this the form could close before the
            // pick had begun and the test would prove nothing.
            QTRY_VERIFY(asked);
            QCoreApplication::processEvents();
            QCOMPARE(crops, 0);
            click(quill_test::dialogButton(topCard(), QStringLiteral("取消")));
            QTRY_COMPARE(host->dialogCount(), 0);
            // processEvents does not reliably carry out deleteLater calls, so the pending
            // deletions are sent by hand. The form is then really gone before the held reads
            // finish.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Lets the held reads run to their end; the processEvents after it delivers their results
        // to the UI thread, where a late crop or toast would show.
        HeldImageWorker::drain();
        QCoreApplication::processEvents();
        QCOMPARE(crops, 0);
        QCOMPARE(hud.toasts, QStringList{});
    }

    // A cover the book form kept is read off the UI thread at the size shown: the shelf tile and
    // the form show the default cover until it has been read, then the picture, and a shelf
    // closed meanwhile is left alone.
    void localCoverShownAfterTheRead() {
        addShelfBook(QStringLiteral("c"), 1);
        BookEntity book = *awaitTask(TBBook().findBook(QStringLiteral("c"), false));
        // The time in the file name gives each run a cover path of its own.
        book.cover = writeSandboxCover(
            QStringLiteral("quill_images/cover_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch()),
            quill_test::solidPicture(QSize(1200, 1600), Qt::red));
        awaitTask(TBBook().updateBook(book));
        {
            // First round: the shelf is replaced while its cover is still being read, and the read
            // then finishes with no tile left to receive it.
            HeldImageWorker held;
            auto* gone = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
            host->setContent(gone);
            QTRY_COMPARE(gone->logic()->loadCount(), 1);
            ShelfCell* cell = bookCell(gone, QStringLiteral("c"));
            QVERIFY(cell);
            QVERIFY(!isRed(centreOf(cell->cover())));
            host->setContent(new QWidget);
            // Carries out the old page's deferred deletion while the read is still held.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        HeldImageWorker::drain();
        // The drained read may have left its picture in the cache. The second round would then be
        // red from the start, and the checks for the default cover would fail.
        LocalImageLoader::clearCache();

        // Second round: a tile and the form both wait for the same cover, and both must turn red
        // once the worker is released.
        HeldImageWorker held;
        auto* page = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(page);
        QTRY_COMPARE(page->logic()->loadCount(), 1);
        ShelfCell* cell = bookCell(page, QStringLiteral("c"));
        QVERIFY(cell);
        EditBookDialog dialog;
        dialog.book = book;
        dialog.callback = [](const BookEntity&) {};
        dialog.show(*host);
        MouseHover* cover = editDialogCover();
        QVERIFY(cover);
        QVERIFY(!isRed(centreOf(cell->cover())));
        QVERIFY(!isRed(centreOf(cover)));
        held.release();
        QTRY_VERIFY(isRed(centreOf(cell->cover())));
        QTRY_VERIFY(isRed(centreOf(cover)));
        // Decoded at the size shown, not at the file's 1200 x 1600.
        const QImage kept = LocalImageLoader::cached(book.cover, cover->size() * cover->devicePixelRatio());
        QVERIFY(!kept.isNull());
        QVERIFY2(kept.width() <= cover->width() * cover->devicePixelRatio() + 1,
                 qPrintable(QString::number(kept.width())));
    }

    // "修改信息" writes only what the dialog edits, on the row as stored when it saves: a sync pull
    // that moved the book into a group while the dialog was open stays, with its usn and place.
    void editDialogKeepsAPulledMove() {
        addShelfBook(QStringLiteral("e"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        auto* page = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(page);
        QTRY_COMPARE(page->logic()->loadCount(), 1);
        ShelfCell* cell = nullptr;
        for (ShelfCell* c : page->grid()->cells())
            if (const auto* book = std::get_if<BookPtr>(&c->item());
                book && (*book)->id == QStringLiteral("e"))
                cell = c;
        QVERIFY(cell);
        // Opens the tile's context menu; its entry appears later, which is why the loop below
        // assigns and tests item on each try.
        QTest::mouseClick(cell->cover(), Qt::RightButton, {}, QPoint(2, 2));
        QWidget* item = nullptr;
        QTRY_VERIFY((item = named(QStringLiteral("修改信息"))));
        click(item);
        QTRY_VERIFY(topCard());

        // Plays the sync pull behind the open dialog, whose own copy of the book dates from before
        // the move. Saving that copy whole would undo the group, the place and the usn.
        BookEntity pulled = *awaitTask(TBBook().findBook(QStringLiteral("e"), false));
        pulled.groupId = QStringLiteral("g");
        pulled.sort = 3;
        pulled.usn = 52;
        awaitTask(TBBook().updateBook(pulled, {.isSyncData = true}));

        topCard()->findChild<QLineEdit*>()->setText(QStringLiteral("改名"));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_COMPARE(host->dialogCount(), 0);
        const BookPtr stored = awaitTask(TBBook().findBook(QStringLiteral("e"), false));
        QCOMPARE(stored->name, QStringLiteral("改名"));
        QCOMPARE(stored->groupId, QStringLiteral("g"));
        QCOMPARE(stored->sort, 3);
        QCOMPARE(stored->usn, 52);
        // The edit itself still has to be uploaded, so the row is marked dirty while usn stays at
        // the pulled 52.
        QCOMPARE(stored->dirty, 1);
    }

    // A name or introduction stored longer than the dialog's limits (an imported file's name, an
    // older version) is shown whole and saved whole when another field is edited.
    void editDialogKeepsLongTextsWhole() {
        BookEntity book;
        book.id = QStringLiteral("long");
        book.name = QString(45, QChar(0x540D));
        // Ten characters past the 230 to which the introduction field cuts longer text set into
        // it.
        book.tag = QString(240, QChar(0x7B80));
        awaitTask(TBBook().createBook(book));
        EditBookDialog dialog;
        dialog.book = *awaitTask(TBBook().findBook(QStringLiteral("long"), false));
        dialog.callback = [](const BookEntity&) {};
        dialog.show(*host);
        const auto edits = topCard()->findChildren<QLineEdit*>();
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits.at(0)->text(), book.name);
        QCOMPARE(topCard()->findChild<QPlainTextEdit*>()->toPlainText(), book.tag);
        // Typing goes through the second field, the author, so the save has a real change to store
        // and the two long texts are left untouched.
        QTest::keyClicks(edits.at(1), QStringLiteral("Li"));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_COMPARE(host->dialogCount(), 0);
        const BookPtr stored = awaitTask(TBBook().findBook(QStringLiteral("long"), false));
        QCOMPARE(stored->author, QStringLiteral("Li"));
        QCOMPARE(stored->name, book.name);
        QCOMPARE(stored->tag, book.tag);
    }

    void editDialogRefusesEmptyName() {
        RecordingHud hud;
        EditBookDialog dialog;
        // QFAIL returns from the lambda alone, but it still marks the test as failed if the form
        // saves without a name.
        dialog.callback = [](const BookEntity&) { QFAIL("no callback"); };
        dialog.show(*host);
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
        QTRY_COMPARE(hud.toasts, QStringList{QStringLiteral("书籍名称不能为空")});
        QCOMPARE(host->dialogCount(), 1);
        auto* intro = topCard()->findChild<QPlainTextEdit*>();
        // The limit also holds for text set in one go, not just for typing: of 300 characters, 230
        // stay.
        intro->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(intro->toPlainText().size(), 230);
    }

    // Creating selects the new group; confirm reports it; cancel after a create moves nothing.
    void moveDialog_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirm") << true;
        QTest::newRow("cancel") << false;
    }
    void moveDialog() {
        QFETCH(bool, confirm);
        addShelfGroup(QStringLiteral("g"), 1);
        QStringList chosen;
        int created = 0;
        MoveGroupDialog dialog;
        dialog.afterCreate = [&] { ++created; };
        dialog.callback = [&](const QString& id) { chosen << id; };
        dialog.show(*host);
        auto* field = topCard()->findChild<QLineEdit*>();
        field->setText(QStringLiteral("新组"));
        // Return in the field creates the group without closing the dialog. The field is emptied
        // afterwards, ready for another name.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(created, 1);
        QCOMPARE(field->text(), QString());
        // Read before the dialog closes: "g" and the new group, which comes last. Cancelling does
        // not take the created group back; it just leaves the callback uncalled.
        const auto groups = awaitTask(TBGroup().findGroupList());
        QCOMPARE(groups.size(), 2);
        click(quill_test::dialogButton(topCard(), confirm ? QStringLiteral("确定") : QStringLiteral("取消")));
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(chosen, confirm ? QStringList{QString(groups.last()->id)} : QStringList{});
    }

    void settingsRow_data() {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("withTap");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hasButton");
        QTest::addColumn<bool>("valueShown");
        // The rows separate the two conditions: the tap handler decides whether there is a button,
        // whatever its text, and an empty value hides the value label.
        QTest::newRow("text without tap") << "清理" << false << "1" << false << true;
        QTest::newRow("tap without text") << "" << true << "1" << true << true;
        QTest::newRow("empty value") << "清理" << true << "" << true << false;
    }
    void settingsRow() {
        QFETCH(QString, buttonText);
        QFETCH(bool, withTap);
        QFETCH(QString, value);
        QFETCH(bool, hasButton);
        QFETCH(bool, valueShown);
        int taps = 0;
        SettingsListItemWidget::Fields fields;
        fields.title = QStringLiteral("标题");
        fields.value = value;
        fields.buttonText = buttonText;
        if (withTap)
            fields.buttonTap = [&] { ++taps; };
        SettingsListItemWidget row(std::move(fields));
        // isVisible() is false for a child of a window that is not shown, so without this the
        // value label would count as hidden in each row.
        row.show();
        QCOMPARE(row.button() != nullptr, hasButton);
        QCOMPARE(row.valueLabel()->isVisible(), valueShown);
        if (hasButton) {
            QCOMPARE(static_cast<SettingsRowButton*>(row.button())->text(), buttonText);
            click(row.button());
            QCOMPARE(taps, 1);
        }
    }
};

QUILL_TEST_MAIN(TestBookshelfViews)
#include "tst_bookshelf_views.moc"
