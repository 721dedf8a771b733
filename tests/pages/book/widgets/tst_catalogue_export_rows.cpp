/*
 * Right-clicks rows of a catalogue list, picks the export item and checks which of two outcomes
 * follows: a toast without a dialog, or an export dialog with a given title and file name. The
 * book is stored once for all data rows, while each row reads it into its own CatalogueSession and
 * builds its own view. Menus and dialogs are looked up in one shared overlay host, so cleanup has
 * to empty that host before the next row runs.
 */
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "support/await_task.h"
#include "support/catalogue_book.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include <QLineEdit>
#include <QScrollArea>

using quill_test::awaitTask;
using quill_test::CatalogueSession;
using quill_test::topDialogCard;

// The catalogue's export rows open the export dialog with what they name.
class TestCatalogueExportRows : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();

    MouseHover* menuRow(const QString& text) const { return quill_test::menuRow(*host, text); }
    // Takes the first label of the top card whose text starts with "导出", or an empty string if
    // there is none. A dialog must already be open, because the card is dereferenced without a
    // check.
    QString dialogTitle() const {
        for (auto* label : topDialogCard(*host)->findChildren<ThemedLabel*>())
            if (label->text().startsWith(QStringLiteral("导出")))
                return label->text();
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("catalogue-export"));
        QVERIFY(host);
        // Volumes: empty, one chapter, two chapters.
        QList<quill_test::CatalogueVolume> volumes;
        QList<quill_test::CatalogueChapter> chapters;
        // Volume v gets v chapters: v0 has none, v1 has c10, and v2 has c20 and c21. The title 章10
        // is also the file name the data rows expect.
        for (int v = 0; v < 3; ++v) {
            volumes.append({QStringLiteral("v%1").arg(v), QStringLiteral("卷%1").arg(v)});
            for (int c = 0; c < v; ++c)
                chapters.append({QStringLiteral("c%1%2").arg(v).arg(c),
                                 volumes.last().id,
                                 QStringLiteral("章%1%2").arg(v).arg(c),
                                 {}});
        }
        quill_test::storeCatalogueBook(volumes, chapters);
    }
    void cleanup() {
        // Each close is awaited so that the next row starts with a dialog count of 0.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        // Deferred deletions are delivered by hand here, so objects waiting on deleteLater do not
        // live on into the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A non-empty toast selects the branch where no dialog may open; title and fileName are then
    // not compared.
    void volumeAndChapterRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("expandFirst");
        QTest::addColumn<QString>("menuText");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("empty volume") << 0 << false << "导出分卷"
                                      << "没有可导出章节"
                                      << ""
                                      << "";
        QTest::newRow("volume of one") << 1 << false << "导出分卷"
                                       << ""
                                       << "导出 1 章"
                                       << "章10";
        QTest::newRow("volume of two") << 2 << false << "导出分卷"
                                       << ""
                                       << "导出 2 章"
                                       << "";
        // Volume 1 expanded: its header, its chapter, its "新建章节" row.
        QTest::newRow("chapter") << 2 << true << "导出章节"
                                 << ""
                                 << "导出 1 章"
                                 << "章10";
    }
    void volumeAndChapterRows() {
        QFETCH(int, row);
        QFETCH(bool, expandFirst);
        QFETCH(QString, menuText);
        QFETCH(QString, toast);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        CatalogueSession catalogue;
        QVERIFY(catalogue.read(3));
        EditorSession& session = catalogue.session();
        // Expanding v1 puts its chapter at index 2, where v2 stands while all volumes are
        // collapsed, so row 2 means something different in the last two data rows.
        if (expandFirst)
            session.bookMenu()->onLeftClickVolume(session.bookEditor()->book().volumeList.at(1));

        BookEditorPresenter editor(host.get());
        auto* view = new BookMenuWidget(session.bookMenu(), EditorPageParts::catalogue(session), &editor,
                                        host->content());
        view->setGeometry(0, 0, 250, 600);
        view->show();
        auto* list = view->findChild<QScrollArea*>()->widget();
        // Three rows of 50 pixels must be laid out before the click. Row 2 is then hit at y = 2 *
        // 50 + 25 = 125, the middle of its slot.
        QTRY_VERIFY(list->height() >= 150);
        RecordingHud hud;
        QTest::mouseClick(list, Qt::RightButton, {}, QPoint(60, row * 50 + 25));
        QTRY_VERIFY(menuRow(menuText));
        QTest::mouseClick(menuRow(menuText), Qt::LeftButton);
        if (!toast.isEmpty()) {
            QTRY_COMPARE(hud.toasts, QStringList{toast});
            // A dialog that opened late, after the toast, would still be caught by the count
            // below.
            QTest::qWait(20);
            QCOMPARE(host->dialogCount(), 0);
        } else {
            QTRY_VERIFY(topDialogCard(*host));
            QCOMPARE(dialogTitle(), title);
            QCOMPARE(topDialogCard(*host)->findChild<QLineEdit*>()->text(), fileName);
        }
        // The view goes before the editor and the session it was built with, which end with this
        // function.
        delete view;
    }
};

QUILL_TEST_MAIN(TestCatalogueExportRows)
#include "tst_catalogue_export_rows.moc"
