#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include <QLineEdit>
#include <QScrollArea>

using quill_test::awaitTask;
using quill_test::topDialogCard;

// The catalogue's export rows open the export dialog with what they name.
class TestCatalogueExportRows : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();

    MouseHover* menuRow(const QString& text) const { return quill_test::menuRow(*host, text); }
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
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        // Volumes: empty, one chapter, two chapters.
        for (int v = 0; v < 3; ++v) {
            VolumeEntity volume;
            volume.id = QStringLiteral("v%1").arg(v);
            volume.bookId = QStringLiteral("b1");
            volume.title = QStringLiteral("卷%1").arg(v);
            volume.sort = v + 1;
            awaitTask(TBVolume().createVolume(volume));
            for (int c = 0; c < v; ++c) {
                ChapterEntity chapter;
                chapter.id = QStringLiteral("c%1%2").arg(v).arg(c);
                chapter.bookId = QStringLiteral("b1");
                chapter.volumeId = volume.id;
                chapter.title = QStringLiteral("章%1%2").arg(v).arg(c);
                chapter.sort = c + 1;
                awaitTask(TBChapter().createChapter(chapter));
            }
        }
    }
    void cleanup() {
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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
        registry.put(new EditorConfigLogic, {}, true);
        BookEntity routeBook;
        routeBook.id = QStringLiteral("b1");
        routeBook.name = QStringLiteral("书");
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        awaitTask(session.bookEditor()->getBook());
        QTRY_COMPARE(session.bookEditor()->book().volumeList.size(), 3);
        if (expandFirst)
            session.bookMenu()->onLeftClickVolume(session.bookEditor()->book().volumeList.at(1));

        BookEditorPresenter editor(host.get());
        auto* view = new BookMenuWidget(session.bookMenu(), registry.find<EditorConfigLogic>(), &editor,
                                        host->content());
        view->setGeometry(0, 0, 250, 600);
        view->show();
        auto* list = view->findChild<QScrollArea*>()->widget();
        QTRY_VERIFY(list->height() >= 150);
        RecordingHud hud;
        QTest::mouseClick(list, Qt::RightButton, {}, QPoint(60, row * 50 + 25));
        QTRY_VERIFY(menuRow(menuText));
        QTest::mouseClick(menuRow(menuText), Qt::LeftButton);
        if (!toast.isEmpty()) {
            QTRY_COMPARE(hud.toasts, QStringList{toast});
            QTest::qWait(20);
            QCOMPARE(host->dialogCount(), 0);
        } else {
            QTRY_VERIFY(topDialogCard(*host));
            QCOMPARE(dialogTitle(), title);
            QCOMPARE(topDialogCard(*host)->findChild<QLineEdit*>()->text(), fileName);
        }
        delete view;
    }
};

QUILL_TEST_MAIN(TestCatalogueExportRows)
#include "tst_catalogue_export_rows.moc"
