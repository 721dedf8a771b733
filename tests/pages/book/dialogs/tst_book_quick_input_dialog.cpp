/*
 * Runs the phrase dialog in an overlay host against the local book table. A book's phrases live in
 * one text column, joined by ";", so adding, editing, deleting or reordering rewrites that text.
 * The cases open the dialog on a fresh book, act through the entry, the rows or the content's own
 * methods, and wait for the load count or the stored text before checking the results. The host is
 * shared by the cases, while the book and the callback counter start anew with each open.
 */
#include "data/local/tb_book.h"
#include "pages/book/dialogs/book_quick_input_dialog.h"
#include "pages/book/dialogs/catalogue_mode_common.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/reorderable_list.h"

#include <QLineEdit>
#include <QSignalSpy>

using quill_test::awaitTask;

namespace {
const QString bookId = QStringLiteral("b1");

// Gives a null string both when the book has no row and when the column is NULL. QString compares
// null and empty as equal, so a check against QString() accepts an empty column too.
QString storedText() {
    const auto rows =
        awaitTask(TBBase().rawQuery(QStringLiteral("SELECT quickInput FROM book WHERE id = ?"), {bookId}));
    return rows.empty() || rows.front()["quickInput"].is_null()
               ? QString()
               : QString::fromStdString(rows.front()["quickInput"].get<std::string>());
}
} // namespace

class TestBookQuickInputDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Callback runs since the last open, which sets it back to 0.
    int changes = 0;

    // Opens the dialog on a book holding `stored` and waits for its first load.
    BookQuickInputContent* open(const QString& stored) {
        // Clearing the table leaves exactly one book after the create, so later queries without a
        // WHERE clause read the right row.
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book")));
        BookEntity b;
        b.id = bookId;
        b.name = QStringLiteral("书");
        b.quickInput = stored;
        awaitTask(TBBook().createBook(b));
        // Starts the flag at 0 so that a 1 read later comes from the dialog's own store, not from
        // creating the book.
        awaitTask(TBBase().rawQuery(QStringLiteral("UPDATE book SET dirty = 0")));
        changes = 0;
        // The dialog object is local and ends with this function; the cases go on with the content
        // widget found in the host. The callback captures the test object, which outlives both.
        BookQuickInputDialog dialog;
        dialog.bookId = bookId;
        dialog.onChanged = [this] { ++changes; };
        if (!dialog.show(*host))
            return nullptr;
        auto* content = host->topDialogContent()->findChild<BookQuickInputContent*>();
        if (!content)
            return nullptr;
        // With animation off, rows need no time to slide into place while the drag test works with
        // their positions.
        content->list()->setAnimationMs(0);
        // The first load is number 1, which is why the cases expect 2 after their first store. A
        // null return tells them that opening or loading failed.
        if (!QTest::qWaitFor([content] { return content->loadCount() == 1; }))
            return nullptr;
        return content;
    }

    // Setting the text replaces whatever a refused attempt left in the entry; Return then submits
    // it as a user would.
    void enter(BookQuickInputContent* content, const QString& text) {
        content->entry()->setFocus();
        content->entry()->setText(text);
        QTest::keyClick(content->entry(), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("quick-input-dialog"));
        QVERIFY(host);
    }
    void cleanup() {
        // Closes stacked dialogs one by one, since a case may leave the edit dialog above the main
        // one.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        // Deletes closed widgets now, so they do not linger into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Enter adds the phrase as typed; each store marks the book dirty and runs the callback once.
    void addEditDelete() {
        // Collects the toasts of the whole case; the last check demands that none appeared.
        RecordingHud hud;
        BookQuickInputContent* content = open(QStringLiteral("早上好;晚安"));
        QVERIFY(content);
        QCOMPARE(content->texts(), (QStringList{"早上好", "晚安"}));

        enter(content, QStringLiteral(" 你好 "));
        QTRY_COMPARE(content->loadCount(), 2);
        // The surrounding spaces are stored with the phrase here, whereas the edit dialog trims
        // its text.
        QCOMPARE(storedText(), QStringLiteral("早上好;晚安; 你好 "));
        QCOMPARE(changes, 1);
        QVERIFY(content->entry()->text().isEmpty());
        QCOMPARE(TBBase::firstInt(awaitTask(TBBase().rawQuery(QStringLiteral("SELECT dirty FROM book")))), 1);

        // The entry takes 20 characters, the edit dialog 40.
        content->entry()->setText(QString(30, QLatin1Char('a')));
        // The line edit applies its length limit to setText as well, so 30 characters are cut to
        // 20.
        QCOMPARE(content->entry()->text().size(), 20);
        content->entry()->clear();

        // Exactly 40 characters, the longest phrase the edit side takes, and all of them must come
        // back.
        awaitTask(content->modifyQuickInputText(content->items()[0].key, QString(40, QChar(0x4E00))));
        QTRY_COMPARE(content->loadCount(), 3);
        QCOMPARE(content->texts().first().size(), 40);
        QCOMPARE(changes, 2);

        // Row 1 holds the second original phrase, so the edited one and the added one remain.
        awaitTask(content->deleteQuickInputText(content->items()[1].key));
        QTRY_COMPARE(content->loadCount(), 4);
        QCOMPARE(storedText(), QString(40, QChar(0x4E00)) + QStringLiteral("; 你好 "));
        awaitTask(content->deleteQuickInputText(content->items()[0].key));
        // Reads row 0 again after the first delete has been awaited; by then the other phrase must
        // have moved up, or the same key would be deleted twice.
        awaitTask(content->deleteQuickInputText(content->items()[0].key));
        QTRY_VERIFY(content->items().isEmpty());
        QCOMPARE(storedText(), QString());
        // One add, one edit and three deletes make five callback runs.
        QCOMPARE(changes, 5);
        QVERIFY(hud.toasts.isEmpty());
    }

    // A phrase with ";" would come back as two, a blank one as none: both are refused with a
    // toast, in the entry and in the edit dialog, and nothing is stored.
    void refusesSeparatorAndBlank() {
        RecordingHud hud;
        BookQuickInputContent* content = open(QStringLiteral("甲"));
        QVERIFY(content);
        enter(content, QStringLiteral("a;b"));
        enter(content, QStringLiteral("   "));
        QTRY_COMPARE(hud.toasts, (QStringList{BookQuickInputDialog::separatorRefused,
                                              QStringLiteral("您还未输入任何内容")}));
        // A refused phrase stays in the entry so that it can be corrected, while an accepted one
        // clears it.
        QCOMPARE(content->entry()->text(), QStringLiteral("   "));
        QCOMPARE(storedText(), QStringLiteral("甲"));
        QCOMPARE(changes, 0);

        content->showModifyQuickInputTextDialog(content->items()[0].key);
        DialogCard* card = quill_test::topDialogCard(*host);
        QVERIFY(card);
        auto* field = card->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("甲"));
        // Typing past the limit keeps the first 40 characters.
        field->selectAll();
        // The selection is replaced by the first key, then one character more than the limit is
        // typed; the last one is not taken.
        QTest::keyClicks(field, QString(BookQuickInputDialog::editLimit + 1, QLatin1Char('x')));
        QCOMPARE(field->text().size(), BookQuickInputDialog::editLimit);
        field->setText(QStringLiteral("乙;丙"));
        QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        QCOMPARE(hud.toasts.last(), BookQuickInputDialog::separatorRefused);
        // The refusal leaves the same card open, so the next text goes into the same field.
        QCOMPARE(quill_test::topDialogCard(*host), card);
        field->setText(QStringLiteral("  乙  "));
        QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        // The spaces around the phrase are trimmed before it is stored. The two refusals before it
        // wrote nothing, so the callback has run once.
        QTRY_COMPARE(storedText(), QStringLiteral("乙"));
        QCOMPARE(changes, 1);
    }

    // Dragging the first row below the third gives 2, 3, 1, stored once, on the drop. Equal
    // phrases keep rows of their own.
    void dragStoresOnDrop() {
        BookQuickInputContent* content = open(QStringLiteral("一;二;三;三"));
        QVERIFY(content);
        ReorderableList* list = content->list();
        QCOMPARE(QSet<QString>(list->keys().begin(), list->keys().end()).size(), 4);
        auto* row = qobject_cast<CatalogueModeRow*>(list->row(content->items()[0].key));
        QVERIFY(row);
        // This point is in the row's coordinates, while start and end below are in the canvas's,
        // so events have to be mapped between the two.
        const QPoint grab = row->handleRect().center();
        QWidget* canvas = list->widget();
        const QPoint start = canvas->mapFromGlobal(row->mapToGlobal(grab));
        // Slots count from 0, so slot 2 is the third row, where the first phrase should land.
        const QPoint end = list->slotRect(2).center();
        QTest::mousePress(row, Qt::LeftButton, {}, grab);
        // Moves in ten small steps, the last landing on the end point. The target is mapped into
        // the row afresh at each step, so it stays right even if the row moves along with the
        // drag.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(row, row->mapFromGlobal(canvas->mapToGlobal(start + (end - start) * step / 10)));
        QVERIFY(list->isDragging());
        // The visible order changes during the drag already, but the stored text and the callback
        // wait for the release.
        QCOMPARE(content->texts(), (QStringList{"二", "三", "一", "三"}));
        QCOMPARE(changes, 0);
        QCOMPARE(storedText(), QStringLiteral("一;二;三;三"));
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(canvas->mapToGlobal(end)));
        QTRY_COMPARE(content->loadCount(), 2);
        QCOMPARE(storedText(), QStringLiteral("二;三;一;三"));
        QCOMPARE(changes, 1);

        // A press beside the handle drags nothing.
        row = qobject_cast<CatalogueModeRow*>(list->row(content->items()[0].key));
        // Lies outside the handle, so the move of 100 pixels that follows starts no drag and the
        // order stays as it was.
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(row, QPoint(20, 120));
        QVERIFY(!list->isDragging());
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 120));
        QCOMPARE(content->texts(), (QStringList{"二", "三", "一", "三"}));
    }
};

QUILL_TEST_MAIN(TestBookQuickInputDialog)
#include "tst_book_quick_input_dialog.moc"
