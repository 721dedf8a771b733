/*
 * Drives the new-outline and move-to-volume dialogs with simulated mouse, key and input-method
 * events on an OverlayHost window, then reads the results back from the database. init opens a new
 * host, empties the chapter and volume tables and registers a new EditorConfigLogic, so a test
 * starts without rows from the one before. The helpers look up the topmost dialog at each call, so
 * their answer changes when a dialog or drop-down opens or closes. Stores finish later than the
 * click that starts them, so callbacks, rows and dialog counts are polled with the QTRY macros
 * where the outcome is not immediate.
 */
#include "data/local/tb_base.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/create_outline_dialog.h"
#include "pages/book/dialogs/move_volume_dialog.h"
#include "pages/book/logics/editor_config_logic.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using quill_test::awaitTask;

namespace {
const QString bookId = QStringLiteral("b1");

// A null widget is reported as a failure instead of being clicked, but QVERIFY returns from this
// helper only: the calling test goes on with its next line.
void click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The filter says nothing about deletion, so trashed outlines come back too. createOutlines relies
// on this: its trashed row is stored[0], ahead of the two new ones.
QList<ChapterPtr> storedOutlines() {
    ChapterListFilter filter;
    filter.bookId = bookId;
    filter.isOutline = true;
    filter.containsContent = true;
    return awaitTask(TBChapter().findChapterList(filter));
}

// The id doubles as the title, so a test finds the volume's row by the same string it passed in.
void addVolume(const QString& id, qint64 sort, bool trashed = false) {
    VolumeEntity v;
    v.id = id;
    v.bookId = bookId;
    v.title = id;
    v.sort = sort;
    // Setting deletedAt is what makes the volume trashed: moveVolume expects no row for it in the
    // list, yet expects its sort to count when a new volume is placed.
    if (trashed)
        v.deletedAt = 1;
    awaitTask(TBVolume().createVolume(v));
}
} // namespace

// The new-outline dialog and the move-to-volume dialog of the catalogue.
class TestCatalogueDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    EditorConfigLogic* config = nullptr;

    // Nothing is cached. field, counter and confirm go through this lookup, so they act on the
    // card that is on top at that moment.
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }
    QLineEdit* field() const { return topCard()->findChild<QLineEdit*>(); }
    QString counter() const { return topCard()->findChild<ThemedLabel*>(QStringLiteral("counter"))->text(); }
    void confirm() { click(quill_test::dialogButton(topCard(), QStringLiteral("确定"))); }
    // What an input method commits into the focused field.
    static void commit(QWidget* w, const QString& text) {
        // Text sent this way reaches the field without key events, which is the path Chinese input
        // takes, so blank filtering and the length limit are tested there as well as through
        // keyClick. sendEvent delivers before it returns and takes no ownership, so the event can
        // live on the stack and the field can be read at once.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(w, &event);
    }
    // The first row with that accessible name wins. Null for no match lets callers poll for a row
    // with QTRY_VERIFY or assert that it is absent.
    MouseHover* listRow(const QString& text) const {
        for (auto* w : host->topDialogContent()->findChildren<MouseHover*>())
            if (w->accessibleName() == text)
                return w;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("catalogue_dialogs_hive"));
        QVERIFY(host);
        for (const char* table : {"book_chapter", "book_volume"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
        // The registry and this member hold the same object, so a test can change a setting here
        // and also hand the object to a dialog itself.
        config = new EditorConfigLogic;
        ControllerRegistry::instance().put(config, {}, true);
    }
    // The host is destroyed before the Hive store is closed, so its widgets are gone while the
    // settings they may read are still available.
    void cleanup() {
        ControllerRegistry::instance().reset();
        host.reset();
        HiveUtil::close();
    }

    // Two entries of different kinds get consecutive sorts after every outline entry (the
    // trashed ones too), their kind, and the indent as content when indenting is on.
    void createOutlines_data() {
        QTest::addColumn<bool>("indent");
        QTest::newRow("indent on") << true;
        QTest::newRow("indent off") << false;
    }
    void createOutlines() {
        QFETCH(bool, indent);
        config->setIsFormatIntent(indent);
        ChapterEntity trashed;
        trashed.id = QStringLiteral("old");
        trashed.bookId = bookId;
        trashed.type = 3;
        // This is the highest sort in the table, so the new entries must get 6 + 1 = 7 and 7 + 1 =
        // 8. A search among live rows only would find nothing to count from.
        trashed.sort = 6;
        trashed.deletedAt = 1;
        awaitTask(TBChapter().createChapter(trashed));

        // Entries arrive in callback order, so created[0] pairs with stored[1] and created[1] with
        // stored[2]; the trashed row shifts the index by one.
        QList<ChapterPtr> created;
        const auto record = [&](const ChapterPtr& c) {
            created << c;
            QCOMPARE(host->dialogCount(), 0); // after the close
        };
        // The dialog reads the indent setting of the configuration it is given.
        CreateOutlineDialog first(bookId, 5, record);
        first.config = config;
        first.show(*host);
        auto* selector = topCard()->findChild<MouseHover*>(QStringLiteral("kindSelector"));
        QVERIFY(selector);
        QCOMPARE(field()->placeholderText(), QStringLiteral("请输入角色设定标题"));
        QTRY_VERIFY(field()->hasFocus());
        commit(field(), QStringLiteral("林"));
        // Blanks are dropped on both input paths: the typed space adds nothing and the committed
        // "晚 " loses its trailing one, so the counter reads 2 and not 4.
        QTest::keyClick(field(), Qt::Key_Space);
        commit(field(), QStringLiteral("晚 "));
        QCOMPARE(field()->text(), QStringLiteral("林晚"));
        QCOMPARE(counter(), QStringLiteral("2/40"));
        confirm();
        QTRY_COMPARE(created.size(), 1);

        CreateOutlineDialog second(bookId, 1, record);
        second.config = config;
        second.show(*host);
        selector = topCard()->findChild<MouseHover*>(QStringLiteral("kindSelector"));
        QCOMPARE(field()->placeholderText(), QStringLiteral("请输入作品大纲标题"));
        click(selector); // the kinds' drop-down, on top of the dialog
        click(listRow(QStringLiteral("灵感记录")));
        // The drop-down must be gone before field() is used again, since that lookup starts from
        // the topmost dialog.
        QTRY_COMPARE(host->dialogCount(), 1);
        QCOMPARE(field()->placeholderText(), QStringLiteral("请输入灵感记录标题")); // the hint follows
        // U+3000 is the ideographic space. The stored title is expected to be 雨夜, so it has to be
        // trimmed like an ordinary blank.
        field()->setText(QStringLiteral("\u3000雨夜\u3000"));
        confirm();
        QTRY_COMPARE(created.size(), 2);

        const auto stored = storedOutlines();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[1]->title, QStringLiteral("林晚"));
        QCOMPARE(stored[1]->type, 5);
        QCOMPARE(stored[1]->sort, 7);
        QCOMPARE(stored[2]->title, QStringLiteral("雨夜"));
        QCOMPARE(stored[2]->type, 4);
        QCOMPARE(stored[2]->sort, 8);
        for (int i = 1; i < 3; ++i) {
            // The indent is two U+3000 characters and is not counted as text, so wordCount stays 0
            // with indenting on or off.
            QCOMPARE(stored[i]->content, indent ? QStringLiteral("\u3000\u3000") : QString());
            QCOMPARE(stored[i]->wordCount, 0);
            QCOMPARE(stored[i]->volumeId, QString());
            QCOMPARE(created[i - 1]->id, stored[i]->id);
        }
    }

    // An empty title is refused with the toast; at most 40 units go in; a store that fails keeps
    // the dialog open and calls nothing.
    void createOutlineRefusals() {
        RecordingHud hud;
        int called = 0;
        // The dialog object is a temporary that dies with this statement, yet its callback still
        // runs at the last confirm. What is shown must therefore hold its own copy of whatever it
        // needs.
        const auto id = CreateOutlineDialog(bookId, 2, [&](const ChapterPtr&) { ++called; }).show(*host);
        field()->setText(QStringLiteral("\u3000 "));
        confirm();
        QCOMPARE(hud.toasts, QStringList{"您还未输入任何内容"});
        QVERIFY(host->isOpen(id));

        field()->clear();
        // One unit over the limit in a single commit: the surplus is cut and the other 40 go in,
        // rather than the whole commit being refused.
        commit(field(), QString(41, u'字'));
        QCOMPARE(field()->text().size(), 40);
        QCOMPARE(counter(), QStringLiteral("40/40"));

        // The trigger aborts inserts inside the database, so the title passes the dialog's own
        // check and the failure comes from the store itself.
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER no_outline BEFORE INSERT ON book_chapter "
                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The store is queued at the tap: it meets the trigger before this drops it.
        confirm();
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER no_outline")));
        QVERIFY(host->isOpen(id));
        QCOMPARE(called, 0);
        QVERIFY(storedOutlines().isEmpty());
        // The title is not entered again, so this succeeds only if the refused store left it in
        // the field.
        confirm(); // the dialog still works
        QTRY_COMPARE(called, 1);
    }

    // The move-to-volume dialog: "书籍目录" then the live volumes; "确定" reports "" or the chosen
    // volume after the close; a volume created inline is selected and stays even on cancel.
    void moveVolume_data() {
        QTest::addColumn<QString>("typed"); // "" creates nothing
        QTest::addColumn<QString>("exit");
        QTest::addColumn<QString>("reported"); // "new": the created volume's id; "-": nothing
        QTest::addColumn<QString>("title");    // of the created volume: leading blanks only go
        QTest::newRow("default confirm") << ""
                                         << "确定"
                                         << ""
                                         << "";
        QTest::newRow("create then confirm") << "  新卷 "
                                             << "确定"
                                             << "new"
                                             << "新卷 ";
        QTest::newRow("create then cancel") << "新卷"
                                            << "取消"
                                            << "-"
                                            << "新卷";
        QTest::newRow("create then cross") << "新卷"
                                           << "cross"
                                           << "-"
                                           << "新卷";
    }
    void moveVolume() {
        QFETCH(QString, typed);
        QFETCH(QString, exit);
        QFETCH(QString, reported);
        QFETCH(QString, title);
        addVolume(QStringLiteral("卷一"), 1);
        // The trashed volume has the highest sort, which makes 5 + 1 = 6 the expected sort of a
        // volume created below.
        addVolume(QStringLiteral("废卷"), 5, true);
        QStringList chosen;
        int created = 0;
        MoveVolumeDialog(
            bookId, [&](const QString& id) { chosen << id; }, [&] { ++created; })
            .show(*host);
        // Waiting for a live volume first proves that the list has loaded; otherwise the absence
        // of 废卷 would also hold for a list that is still empty.
        QTRY_VERIFY(listRow(QStringLiteral("卷一")));
        QVERIFY(listRow(QStringLiteral("书籍目录")));
        QVERIFY(!listRow(QStringLiteral("废卷")));
        QString newId;
        if (!typed.isEmpty()) {
            field()->setText(typed);
            click(host->topDialogContent()->findChild<MouseHover*>(QStringLiteral("createVolume")));
            QTRY_COMPARE(created, 1);
            QCOMPARE(field()->text(), QString());
            VolumeListFilter filter;
            filter.isDeleted = false;
            // Only the trash flag is filtered, which leaves 卷一 and the new volume. They come in
            // sort order, so the new one is last.
            const auto live = awaitTask(TBVolume().findVolumeList(filter));
            QCOMPARE(live.size(), 2);
            QCOMPARE(live.last()->title, title);
            QCOMPARE(live.last()->sort, 6); // after the trashed one too
            newId = live.last()->id;
            QTRY_VERIFY(listRow(title));
        }
        DialogCard* card = topCard();
        if (exit == QLatin1String("cross"))
            click(card->closeCross());
        else
            click(quill_test::dialogButton(card, exit));
        QTRY_COMPARE(host->dialogCount(), 0);
        // "-" expects no callback at all, an empty list. The default case expects one callback
        // with an empty id, a list holding one empty string. The two must stay distinct.
        const QStringList expected = reported == QLatin1String("-")     ? QStringList{}
                                     : reported == QLatin1String("new") ? QStringList{newId}
                                                                        : QStringList{QString()};
        QCOMPARE(chosen, expected);
    }

    // With more volumes than the list shows, the volume created in the dialog is chosen and
    // scrolled into view.
    void createdVolumeShows() {
        // Four volumes, the 书籍目录 row and the new volume make six rows, enough to overflow the
        // list; the last check of this test confirms that they do.
        for (int i = 1; i <= 4; ++i)
            addVolume(QStringLiteral("卷%1").arg(i), i);
        MoveVolumeDialog(bookId, {}, {}).show(*host);
        QTRY_VERIFY(listRow(QStringLiteral("卷4")));
        field()->setText(QStringLiteral("新卷"));
        click(host->topDialogContent()->findChild<MouseHover*>(QStringLiteral("createVolume")));
        QTRY_VERIFY(listRow(QStringLiteral("新卷")));
        MouseHover* row = listRow(QStringLiteral("新卷"));
        // The row sits in the scroll area's content widget, whose parent is the viewport, whose
        // parent is the QScrollArea. mapTo needs such an ancestor, so another layer between them
        // would break this lookup.
        auto* viewport = row->parentWidget()->parentWidget();
        const auto shown = [&] {
            const QRect inViewport(row->mapTo(viewport, QPoint(0, 0)), row->size());
            return viewport->rect().contains(inViewport);
        };
        QTRY_VERIFY(shown());
        // The list scrolls with the studio's thin bar.
        auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
        QVERIFY(area);
        QTRY_COMPARE(area->verticalScrollBar()->width(), ThinScrollBar::width);
        // If the first row were still fully visible, the new one could have been in view without
        // scrolling and shown() would prove nothing. The new row's size stands for the first
        // row's.
        QVERIFY(!viewport->rect().contains(
            QRect(listRow(QStringLiteral("书籍目录"))->mapTo(viewport, QPoint(0, 0)), row->size())));
    }

    // A blank name is refused with its toast and stores nothing; the field takes 40 at most.
    void moveVolumeRefusals() {
        RecordingHud hud;
        int created = 0;
        MoveVolumeDialog(bookId, {}, [&] { ++created; }).show(*host);
        for (const QString& blank : {QString(), QStringLiteral(" \u3000 ")}) {
            field()->setText(blank);
            click(host->topDialogContent()->findChild<MouseHover*>(QStringLiteral("createVolume")));
        }
        QTRY_COMPARE(hud.toasts, (QStringList{"分卷名称不能为空", "分卷名称不能为空"}));
        QCOMPARE(created, 0);
        // With no filter given, this also rules out a row stored under another book.
        QVERIFY(awaitTask(TBVolume().findVolumeList()).isEmpty());
        field()->clear();
        commit(field(), QString(45, u'卷'));
        QCOMPARE(counter(), QStringLiteral("40/40"));
        // A click on the mask does not close it.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(host->dialogCount(), 1);
    }
};

// The Q_OBJECT class is declared in a .cpp, so the moc output has to be included after it for the
// slots to be known to Qt Test.
QUILL_TEST_MAIN(TestCatalogueDialogs)
#include "tst_catalogue_dialogs.moc"
