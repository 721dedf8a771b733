#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QScrollArea>
#include <QTemporaryDir>

using quill_test::awaitTask;

class TestBookMenuWidget : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        VolumeEntity v;
        v.id = QStringLiteral("v1");
        v.bookId = QStringLiteral("b1");
        v.title = QStringLiteral("第一卷");
        v.sort = 1;
        awaitTask(TBVolume().createVolume(v));
        int sort = 0;
        for (const QString id : {"x", "y", "a", "b"}) {
            ChapterEntity c;
            c.id = id;
            c.bookId = QStringLiteral("b1");
            c.volumeId =
                id == QLatin1String("x") || id == QLatin1String("y") ? QStringLiteral("v1") : QString();
            c.title = id;
            c.content = QStringLiteral("　　") + id;
            c.sort = ++sort;
            awaitTask(TBChapter().createChapter(c));
        }
    }
    void cleanup() {
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A click lands on the row the controller's offsets name, in both orders and with the volume
    // expanded or not: the view's row positions are the controller's.
    void clickHitsTheOffsetRow_data() {
        QTest::addColumn<bool>("desc");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QString>("target");
        QTest::newRow("asc, in the volume") << false << true << "y";
        QTest::newRow("asc, loose after the caption") << false << true << "a";
        QTest::newRow("desc, loose") << true << true << "a";
        QTest::newRow("desc, collapsed volume") << true << false << "b";
    }
    void clickHitsTheOffsetRow() {
        QFETCH(bool, desc);
        QFETCH(bool, expand);
        QFETCH(QString, target);
        registry.put(new EditorConfigLogic, {}, true);
        BookEntity routeBook;
        routeBook.id = QStringLiteral("b1");
        routeBook.name = QStringLiteral("书");
        EditorSession session(routeBook);
        QTRY_VERIFY(session.bookEditor()->isReady());
        awaitTask(session.bookEditor()->getBook());
        QTRY_COMPARE(session.bookEditor()->book().volumeList.size(), 1);
        auto* menu = session.bookMenu();
        if (menu->isDescOrder() != desc)
            menu->switchOrder();
        if (session.bookEditor()->book().volumeList.first()->isExpanded != expand)
            menu->onLeftClickVolume(session.bookEditor()->book().volumeList.first());

        BookMenuWidget view(menu, registry.find<EditorConfigLogic>());
        view.resize(250, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* scroll = view.findChild<QScrollArea*>();
        const auto offset = catalogueRowOffset(menu->rows(), target);
        QVERIFY(offset);
        QTest::mouseClick(scroll->widget(), Qt::LeftButton, {}, QPoint(60, int(*offset) + 25));
        QTRY_COMPARE(menu->activeChapterId().value_or(QString()), target);
        if (desc)
            menu->switchOrder();
    }
};

QUILL_TEST_MAIN(TestBookMenuWidget)
#include "tst_book_menu_widget.moc"
