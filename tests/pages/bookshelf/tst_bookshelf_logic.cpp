/*
 * Tests the bookshelf against the local database: display order, groups, opening books, the book
 * form with its cover picker, and the dialog for choosing a group. A test writes rows straight
 * into the tables, runs a coroutine of the logic to its end with awaitTask(), then compares the
 * shelf list or the stored row. Much of it is about sort numbers: a new or moved item gets the
 * highest number in its scope plus one, and the scope differs by operation. The sync starter,
 * editor opener and file picker are static hooks filled with lambdas that capture test state, so
 * they must be cleared again after use. Held workers freeze background work where a test has to
 * look at the moment in between.
 */
#include "base/clock.h"
#include "base/file_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/logics/edit_book_logic.h"
#include "pages/bookshelf/logics/move_group_logic.h"
#include "platform/file_picker.h"
#include "services/images/local_image_loader.h"
#include "support/await_task.h"
#include "support/held_image_worker.h"
#include "support/held_worker.h"
#include "support/recording_hud.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <QFile>
#include <QTemporaryDir>

using quill_test::addShelfBook;
using quill_test::addShelfGroup;
using quill_test::awaitTask;

namespace {
// Reads the stored row rather than the copy in the shelf list. It finds trashed books too, which
// dissolveAndDelete() needs to see deletedAt.
BookPtr readBook(const QString& id) {
    return awaitTask(TBBook().findBook(id, false));
}

// The shelf as "b:<id>" and "g:<id>(<book ids>)" in display order.
QStringList shelfText(const BookshelfLogic& logic) {
    QStringList out;
    for (const ShelfItem& item : logic.shelfList()) {
        // A shelf item holds either a book or a group. The std::get below throws if it ever holds
        // something else, so a new kind of item needs its own branch here.
        if (const auto* b = std::get_if<BookPtr>(&item)) {
            out << QStringLiteral("b:") + (*b)->id;
        } else {
            const GroupPtr& g = std::get<GroupPtr>(item);
            QStringList ids;
            for (const auto& b : g->bookList)
                ids << b->id;
            out << QStringLiteral("g:%1(%2)").arg(g->id, ids.join(QLatin1Char(',')));
        }
    }
    return out;
}

// Used where a test claims that nothing happened and so has no condition to wait for. The second
// pass handles events that were posted while the first one ran.
void flushEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
} // namespace

class TestBookshelfLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<BookshelfLogic> logic;
    // Counts the calls to the sync starter, which init() replaces so that no real sync runs.
    int syncs = 0;

private Q_SLOTS:
    void init() {
        quill_test::clearShelf();
        syncs = 0;
        // Installed before the logic is created, so a sync started as early as onInit() would be
        // counted as well.
        BookshelfLogic::setSyncStarter([this] { ++syncs; });
        logic = std::make_unique<BookshelfLogic>();
        logic->onInit();
    }
    void cleanup() {
        logic->onClose();
        logic.reset();
        // Both hooks are static and outlive the test, while their lambdas capture this object or a
        // test's local variables, so they are emptied here.
        BookshelfLogic::setSyncStarter({});
        BookshelfLogic::setEditorOpener({});
    }

    // Groups and root books share one order; trashed books and a group's books stay off the root.
    void loadInterleavesBySort() {
        // The trashed book t has sort 0 and would come first if it were not filtered out. The book
        // inside g has sort 1, the same as a, but its number only orders it within the group.
        addShelfBook(QStringLiteral("a"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        addShelfBook(QStringLiteral("c"), 3);
        addShelfBook(QStringLiteral("in"), 1, QStringLiteral("g"));
        addShelfBook(QStringLiteral("gone"), 4, QStringLiteral("g"), true);
        addShelfBook(QStringLiteral("t"), 0, {}, true);
        awaitTask(logic->getData());
        QCOMPARE(shelfText(*logic), (QStringList{"b:a", "g:g(in)", "b:c"}));
    }

    // New groups stand last: above every group and root book, trashed books included.
    void newGroupTakesRootMaximum() {
        // The highest root number is 9, from the trashed book, so the new group gets 10. Had the
        // book inside g counted, with its 20, the result would be 21.
        addShelfGroup(QStringLiteral("g"), 4);
        addShelfBook(QStringLiteral("t"), 9, {}, true);
        addShelfBook(QStringLiteral("in"), 20, QStringLiteral("g"));
        awaitTask(logic->createGroup(QStringLiteral("新组")));
        const auto groups = awaitTask(TBGroup().findGroupList());
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.last()->name, QStringLiteral("新组"));
        QCOMPARE(groups.last()->sort, 10);
        // The test never calls getData(), so this one load was made by createGroup() itself.
        QCOMPARE(logic->loadCount(), 1);
    }

    // To the root a book goes after the root books and the trash, not after the groups.
    void moveToRootIgnoresGroups() {
        // The root books have sorts 3 and 5, the 5 being in the trash, so m gets 6. The group's 40
        // does not count, which is why m ends up in front of g.
        addShelfBook(QStringLiteral("a"), 3);
        addShelfBook(QStringLiteral("t"), 5, {}, true);
        addShelfGroup(QStringLiteral("g"), 40);
        addShelfBook(QStringLiteral("m"), 1, QStringLiteral("g"));
        awaitTask(logic->getData());
        auto book = readBook(QStringLiteral("m"));
        awaitTask(logic->moveBook(book, QString()));
        QCOMPARE(readBook(QStringLiteral("m"))->groupId, QString());
        QCOMPARE(readBook(QStringLiteral("m"))->sort, 6);
        QCOMPARE(shelfText(*logic), (QStringList{"b:a", "b:m", "g:g()"}));
        // Into a group: after that group's books; moving again to the same place still moves it last.
        addShelfBook(QStringLiteral("x"), 8, QStringLiteral("g"));
        // The highest sort in g is now 8, from x, so m gets 9. On the repeated move m's own 9 is
        // the highest, so it gets 10.
        awaitTask(logic->moveBook(book, QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("m"))->sort, 9);
        awaitTask(logic->moveBook(book, QStringLiteral("g")));
        QCOMPARE(readBook(QStringLiteral("m"))->sort, 10);
    }

    void dissolveAndDelete() {
        addShelfGroup(QStringLiteral("empty"), 1);
        addShelfGroup(QStringLiteral("g"), 2);
        addShelfBook(QStringLiteral("x"), 7, QStringLiteral("g"));
        addShelfBook(QStringLiteral("y"), 3, QStringLiteral("g"));
        awaitTask(logic->getData());
        // Returns a copy of the shared pointer, so the group stays alive while deleteGroup()
        // reloads the list it came from. An unknown id gives a null pointer, so callers that
        // dereference the result must name a group on the shelf.
        const auto groupOf = [&](const QString& id) {
            for (const auto& item : logic->shelfList())
                if (const auto* g = std::get_if<GroupPtr>(&item); g && (*g)->id == id)
                    return *g;
            return GroupPtr();
        };
        // Only a group that holds books asks for confirmation; an empty one can go at once.
        QVERIFY(!BookshelfLogic::groupNeedsConfirm(*groupOf(QStringLiteral("empty"))));
        QVERIFY(BookshelfLogic::groupNeedsConfirm(*groupOf(QStringLiteral("g"))));
        // Deleting a group keeps its books: they move to the root with their old sorts, so y with
        // 3 stands before x with 7, both behind the empty group with 1.
        QVERIFY(awaitTask(logic->deleteGroup(groupOf(QStringLiteral("g")))));
        QCOMPARE(shelfText(*logic), (QStringList{"g:empty()", "b:y", "b:x"}));
        QCOMPARE(readBook(QStringLiteral("x"))->sort, 7);

        // Deleting a book is a move to the trash: the row stays readable with deletedAt set, and
        // the shelf no longer lists it.
        awaitTask(logic->deleteBook(readBook(QStringLiteral("x"))));
        QVERIFY(readBook(QStringLiteral("x"))->deletedAt > 0);
        QCOMPARE(shelfText(*logic), (QStringList{"g:empty()", "b:y"}));
    }

    void renameGroup() {
        addShelfGroup(QStringLiteral("g"), 1);
        awaitTask(logic->getData());
        // The group is the only item on the shelf, so first() is sure to hold a GroupPtr. The new
        // name is then read back from the table, not from the object passed in.
        awaitTask(logic->renameGroup(std::get<GroupPtr>(logic->shelfList().first()), QStringLiteral("新名")));
        QCOMPARE(awaitTask(TBGroup().findGroup(QStringLiteral("g")))->name, QStringLiteral("新名"));
    }

    // A finished sync reloads, an error does not; a login reloads and syncs, a logout reloads.
    void eventsReload() {
        awaitTask(logic->getData());
        // Later checks are relative to this count, since the initial getData() has already added
        // to it.
        const int before = logic->loadCount();
        const auto event = [](SyncStatus status) {
            SyncStateUpdateEvent e;
            e.status = status;
            return e;
        };
        logic->onSyncState(event(SyncStatus::error));
        logic->onSyncState(event(SyncStatus::syncing));
        // Gives a wrongly started reload the chance to run before the count is compared.
        flushEvents();
        QCOMPARE(logic->loadCount(), before);
        logic->onSyncState(event(SyncStatus::finished));
        QTRY_COMPARE(logic->loadCount(), before + 1);
        eventBus().fire(LoginSuccessEvent{});
        QTRY_COMPARE(logic->loadCount(), before + 2);
        // The login started exactly one sync. The same compare after the logout shows that logging
        // out starts none.
        QCOMPARE(syncs, 1);
        eventBus().fire(LogoutSuccessEvent{});
        QTRY_COMPARE(logic->loadCount(), before + 3);
        QCOMPARE(syncs, 1);
    }

    // A live book opens with its tree; a book gone to the trash opens nothing. Both reload.
    void openBook() {
        addShelfBook(QStringLiteral("a"), 1);
        addShelfBook(QStringLiteral("t"), 2, {}, true);
        QStringList opened;
        // Takes the place of the real editor and notes which books reach it. Its true becomes the
        // result of openBook() for the live book.
        BookshelfLogic::setEditorOpener([&](BookEntity book) -> QCoro::Task<bool> {
            opened << book.id;
            co_return true;
        });
        QVERIFY(awaitTask(logic->openBook(QStringLiteral("a"))));
        QVERIFY(!awaitTask(logic->openBook(QStringLiteral("t"))));
        QVERIFY(!awaitTask(logic->openBook(QStringLiteral("missing"))));
        QCOMPARE(opened, QStringList{QStringLiteral("a")});
        // Three calls, three loads: the id that does not exist reloads the shelf as well.
        QCOMPARE(logic->loadCount(), 3);
    }

    // Create keeps the texts as typed and refuses only an empty name; edit trims and refuses blanks.
    void editBookRules_data() {
        // Every row is saved with the same padded author and description, so the stored author
        // shows whether the form trimmed. An empty stored name belongs to a refused save, where it
        // is not compared.
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedAuthor");
        // Two plain spaces, an ideographic space (U+3000) and another plain space. Creating stores
        // this as the name; editing trims it to nothing and refuses it.
        const QString spaces = QStringLiteral("  \u3000 ");
        QTest::newRow("create spaces") << true << spaces << true << spaces << QStringLiteral(" 甲 ");
        QTest::newRow("create empty") << true << QString() << false << QString() << QString();
        QTest::newRow("create padded")
            << true << QStringLiteral(" 书 ") << true << QStringLiteral(" 书 ") << QStringLiteral(" 甲 ");
        // Refused because the blank check comes after trimming: the name is not empty as typed.
        QTest::newRow("edit spaces") << false << spaces << false << QString() << QString();
        // The name starts with U+FEFF, which QString::trimmed() does not regard as a space, so the
        // form's trimming has to cover more than that function does.
        QTest::newRow("edit padded") << false << QStringLiteral("\uFEFF 书\u3000") << true
                                     << QStringLiteral("书") << QStringLiteral("甲");
    }
    void editBookRules() {
        QFETCH(bool, create);
        QFETCH(QString, name);
        QFETCH(bool, saved);
        QFETCH(QString, storedName);
        QFETCH(QString, storedAuthor);
        RecordingHud hud;
        // Whether this is filled decides the mode of the form: empty means create, a book means
        // edit.
        std::optional<BookEntity> existing;
        if (!create) {
            addShelfBook(QStringLiteral("e"), 1);
            existing = *readBook(QStringLiteral("e"));
        }
        EditBookLogic form(existing, QString());
        const auto result = awaitTask(form.save(name, QStringLiteral(" 甲 "), QStringLiteral(" 简介 ")));
        QCOMPARE(result.book.has_value(), saved);
        if (!saved) {
            QCOMPARE(result.error, EditBookLogic::emptyName);
            // A refused save writes nothing: there is still no book after a create, and just the
            // one added above after an edit.
            QCOMPARE(awaitTask(TBBook().findBookList()).size(), create ? 0 : 1);
            return;
        }
        const auto stored = readBook(result.book->id);
        QCOMPARE(stored->name, storedName);
        QCOMPARE(stored->author, storedAuthor);
        // The third text of the form is stored in tag and follows the same rule as the author:
        // kept as typed on create, trimmed on edit.
        QCOMPARE(stored->tag, create ? QStringLiteral(" 简介 ") : QStringLiteral("简介"));
        QVERIFY(stored->dirty == 1);
    }

    // A book made from a group stays in it but takes the root shelf's next sort.
    void createInGroupTakesRootSort() {
        // The highest root number is the trashed book's 7, so the new book gets 8. Counting within
        // the group, where a book has 30, would give 31.
        addShelfGroup(QStringLiteral("g"), 5);
        addShelfBook(QStringLiteral("in"), 30, QStringLiteral("g"));
        addShelfBook(QStringLiteral("t"), 7, {}, true);
        EditBookLogic form(std::nullopt, QStringLiteral("g"));
        const auto result = awaitTask(form.save(QStringLiteral("新书"), {}, {}));
        QVERIFY(result.book);
        QCOMPARE(result.book->groupId, QStringLiteral("g"));
        QCOMPARE(result.book->sort, 8);
    }

    // The picked bytes reach the disk only on save, unchanged, under the program's own name.
    void coverWrittenOnSave() {
        // The cover's file name contains the current time in milliseconds. With the clock standing
        // still, the name worked out after the save matches the one used during it.
        ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        const QString folder = FileUtil::rootPath() + QStringLiteral("/quill_images");
        // Leftovers from an earlier run would spoil the check below that an abandoned form writes
        // nothing.
        QDir(folder).removeRecursively();
        // The length is given because the bytes are raw data: 21 without the terminating zero.
        // They start like a PNG while the stored name ends in .jpg, so neither the content nor its
        // type decides the extension.
        const QByteArray bytes("\x89PNG fake cover bytes", 21);
        {
            // This form goes out of scope without a save, so the bytes it was handed must vanish
            // with it.
            EditBookLogic abandoned(std::nullopt, QString());
            abandoned.setPickedCover(bytes);
        }
        QVERIFY(!QDir(folder).exists() || QDir(folder).isEmpty());
        addShelfBook(QStringLiteral("e"), 1);
        EditBookLogic form(*readBook(QStringLiteral("e")), QString());
        form.setPickedCover(bytes);
        const auto result = awaitTask(form.save(QStringLiteral("书"), {}, {}));
        const QString expected = QStringLiteral("quill_images/cover_%1.jpg").arg(Clock::nowMs());
        QCOMPARE(result.book->cover, expected);
        QCOMPARE(readBook(QStringLiteral("e"))->cover, expected);
        QFile file(FileUtil::rootPath() + QLatin1Char('/') + expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);

        // A cover that cannot be written fails the save and leaves the book as it was.
        QVERIFY(QDir(folder).removeRecursively());
        // An ordinary file under the folder's name makes it impossible to create the folder, so
        // writing the cover has to fail.
        QVERIFY(quill_test::writeFile(folder, "a file where the folder goes"));
        // One second later the cover would get a different name, so a stored path that still
        // equals the expected one proves the book was not touched.
        clock.advance(1000);
        EditBookLogic blocked(*readBook(QStringLiteral("e")), QString());
        blocked.setPickedCover(bytes);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(blocked.save(QStringLiteral("另一个"), {}, {})));
        // The new name is not stored either, so the cover has to be written before the book's row
        // is updated.
        QCOMPARE(readBook(QStringLiteral("e"))->name, QStringLiteral("书"));
        QCOMPARE(readBook(QStringLiteral("e"))->cover, expected);
        // The blocking file has to go, or later covers could not be written under the same root.
        QVERIFY(QFile::remove(folder));
    }

    // "确定" saves once while a save runs; a refused name toasts and frees the form for the next try.
    void submitSavesOnceAtATime() {
        RecordingHud hud;
        auto form = std::make_shared<EditBookLogic>(std::nullopt, QString());
        QStringList saved;
        const auto record = [&saved](const BookEntity& book) { saved << book.name; };
        form->submit(QString(), {}, {}, record);
        QTRY_COMPARE(hud.toasts, QStringList{EditBookLogic::emptyName});
        // The refusal must clear the saving flag, or the next submit would be ignored as a repeat.
        QVERIFY(!form->isSaving());
        {
            // Work is held back until the end of this block, so the second submit is sure to
            // arrive during the first save. It is dropped, not queued: only the first name is
            // saved, and no further toast appears.
            HeldWorker held; // the first save is still on its way when "确定" comes again
            form->submit(QStringLiteral("一"), {}, {}, record);
            form->submit(QStringLiteral("二"), {}, {}, record);
        }
        QTRY_VERIFY(!form->isSaving());
        QTRY_COMPARE(saved, QStringList{QStringLiteral("一")});
        QCOMPARE(awaitTask(TBBook().findBookList()).size(), 1);
        QCOMPARE(hud.toasts.size(), 1);
    }

    // The picked file's bytes reach the view while it is there; a file that cannot be read, is no
    // picture or has more pixels than the image cap toasts and hands nothing on.
    void pickImage_data() {
        QTest::addColumn<QString>("path"); // "" = the user cancels
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ownerStays");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("toasts");
        // Points at a file that does not exist, so opening it fails.
        const QString unreadable = QStringLiteral("/nonexistent/cover.png");
        const QString picked = QStringLiteral("picked.png");
        const QByteArray picture = quill_test::solidPicture(QSize(40, 30), Qt::blue);
        const QStringList refused{EditBookLogic::unreadableImage};
        QTest::newRow("read") << picked << picture << true << true << QStringList{};
        QTest::newRow("cancelled") << QString() << QByteArray() << true << false << QStringList{};
        QTest::newRow("unreadable") << unreadable << QByteArray() << true << false << refused;
        // Starts with a PNG signature's first bytes but holds no image, so a look at the beginning
        // of the file is not enough to accept it.
        QTest::newRow("no picture") << picked << QByteArray("\x89PNG picked", 11) << true << false << refused;
        QTest::newRow("damaged") << picked << quill_test::damagedPicture() << true << false << refused;
        QTest::newRow("past the pixel cap")
            << picked << quill_test::hugePicture() << true << false << refused;
        // The file is unreadable here too, yet no toast is expected: once the view is gone, the
        // failure is not reported either.
        QTest::newRow("view gone") << unreadable << QByteArray() << false << false << QStringList{};
        // A picture that decodes, followed by more bytes than a picked file may have (a sparse file).
        QTest::newRow("past the byte cap")
            << QStringLiteral("padded.png") << picture << true << false << refused;
    }
    void pickImage() {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(bool, ownerStays);
        QFETCH(bool, read);
        QFETCH(QStringList, toasts);
        RecordingHud hud;
        QTemporaryDir dir;
        // Rows with content get a real file in the temporary folder. The others keep their path as
        // it is, empty for a cancelled dialog or pointing nowhere.
        if (!content.isEmpty()) {
            path = dir.filePath(path);
            QVERIFY(quill_test::writeFile(path, content));
            // Grows the file to one byte over the limit. The picture at its start would still
            // decode, so the size alone has to cause the refusal.
            if (path.endsWith(QLatin1String("padded.png")))
                QVERIFY(QFile::resize(path, LocalImageLoader::maxFileBytes + 1));
        }
        auto owner = std::make_unique<QObject>();
        QStringList asked;
        FilePicker::setOpen(
            [&](QString label, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
                // One call adds four entries, the label and three extensions, so a size of 4 below
                // means the picker was opened exactly once.
                asked << label << extensions;
                // Destroys the view while the file dialog is still open, before the path is
                // returned.
                if (!ownerStays)
                    owner.reset();
                if (path.isEmpty())
                    co_return std::nullopt;
                co_return path;
            });
        // The picker lambda refers to local variables, and a failing check returns early, so a
        // guard clears the hook on every way out.
        auto restore = qScopeGuard([] { FilePicker::setOpen({}); });
        // Stays empty unless the callback runs, which keeps "never called" apart from "called with
        // no bytes".
        std::optional<QByteArray> got;
        EditBookLogic::pickImage(owner.get(), [&got](QByteArray b) { got = std::move(b); });
        QTRY_COMPARE(asked.size(), 4);
        QCOMPARE(asked, (QStringList{QStringLiteral("image"), QStringLiteral("png"), QStringLiteral("jpeg"),
                                     QStringLiteral("jpg")}));
        QTRY_COMPARE(got.has_value(), read);
        QTRY_COMPARE(hud.toasts, toasts);
        if (read)
            QCOMPARE(*got, content);
    }

    // The picked file is read off the UI thread: nothing reaches the view before the picture worker
    // has read it, and a view gone meanwhile gets nothing.
    void pickImageReadsOnTheWorker_data() {
        QTest::addColumn<bool>("ownerStays");
        QTest::newRow("view stays") << true;
        QTest::newRow("view gone while reading") << false;
    }
    void pickImageReadsOnTheWorker() {
        QFETCH(bool, ownerStays);
        RecordingHud hud;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picked.png"));
        const QByteArray content = quill_test::solidPicture(QSize(40, 30), Qt::blue);
        QVERIFY(quill_test::writeFile(path, content));
        bool asked = false;
        FilePicker::setOpen([&](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            asked = true;
            co_return path;
        });
        auto restore = qScopeGuard([] { FilePicker::setOpen({}); });
        auto owner = std::make_unique<QObject>();
        std::optional<QByteArray> got;
        {
            HeldImageWorker held;
            EditBookLogic::pickImage(owner.get(), [&got](QByteArray b) { got = std::move(b); });
            // The path is handed back right after this flag is set, so the events flushed next
            // carry the pick as far as the held worker lets it go.
            QTRY_VERIFY(asked);
            flushEvents();
            QVERIFY(!got);
            // The view disappears between the choice of the file and the end of the read; the
            // worker is released when this block closes.
            if (!ownerStays)
                owner.reset();
        }
        if (ownerStays) {
            QTRY_VERIFY(got);
            QCOMPARE(*got, content);
        } else {
            // There is no result to wait for, so the worker is run dry and its events are
            // delivered before the test claims that nothing arrived.
            HeldImageWorker::drain();
            flushEvents();
            QVERIFY(!got);
        }
        QCOMPARE(hud.toasts, QStringList{});
    }

    void moveGroupChoices() {
        RecordingHud hud;
        MoveGroupLogic none;
        awaitTask(none.load());
        // Without groups there is still one row, the root, and its chosen id is the empty string,
        // which is also what moveBook() takes to mean the root.
        QCOMPARE(none.rowCount(), 1);
        QCOMPARE(none.chosenId(), QString());

        addShelfGroup(QStringLiteral("g"), 3);
        addShelfBook(QStringLiteral("t"), 6, {}, true);
        MoveGroupLogic dialog;
        awaitTask(dialog.load());
        QCOMPARE(dialog.selected(), 0);
        // Only a truly empty name is refused, with a toast; the name of two spaces that follows is
        // accepted and stored as typed.
        QVERIFY(!awaitTask(dialog.createGroup(QString())));
        QCOMPARE(hud.toasts, QStringList{MoveGroupLogic::emptyName});
        QVERIFY(awaitTask(dialog.createGroup(QStringLiteral("  "))));
        QCOMPARE(dialog.rowCount(), 3);
        // The rows are now the root, g and the new group, so index 2 means that a created group is
        // selected right away.
        QCOMPARE(dialog.selected(), 2);
        const GroupPtr created = dialog.groups().last();
        QCOMPARE(created->name, QStringLiteral("  "));
        // The group's 3 and the trashed book's 6 share one order, so the new group gets 7, the
        // same rule as in createGroup() on the shelf.
        QCOMPARE(created->sort, 7);
        QCOMPARE(dialog.chosenId(), QString(created->id));
        dialog.select(0);
        QCOMPARE(dialog.chosenId(), QString());
    }
};

QUILL_TEST_MAIN(TestBookshelfLogic)
#include "tst_bookshelf_logic.moc"
