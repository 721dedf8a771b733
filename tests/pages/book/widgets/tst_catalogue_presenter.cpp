/*
 * Clicks through the catalogue's menus and checks that each choice arrives at the presenter as one
 * call naming the right volume, chapter or outline entry. A recording subclass replaces the
 * presenter's actions with log entries, so no dialog or deletion follows from a click. One
 * data-driven test opens the menu in one of several ways, picks an item if the data names one, and
 * compares the whole log with a single expected entry. The stored book is shared by all data rows,
 * which works because the recorded actions leave it unchanged.
 */
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "support/await_task.h"
#include "support/catalogue_book.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

#include <QScopeGuard>
#include <QScrollArea>

using quill_test::awaitTask;
using quill_test::CatalogueSession;

namespace {
// Records what the catalogue asks to open, with the id of what it names.
class RecordingCataloguePresenter : public CataloguePresenter {
public:
    using CataloguePresenter::CataloguePresenter;
    // One entry per call, in call order, as the method name followed by a colon and ids where the
    // call names something.
    QStringList asked;

    void createChapter(const VolumePtr& volume) override {
        // A null volume is logged as "createChapter:" with no id, so it stays distinct from
        // createChapterInSection.
        asked << QStringLiteral("createChapter:") + (volume ? volume->id : QString());
    }
    void createChapterInSection() override { asked << QStringLiteral("createChapterInSection"); }
    void createVolume() override { asked << QStringLiteral("createVolume"); }
    void renameVolume(const VolumePtr& volume) override {
        asked << QStringLiteral("renameVolume:") + volume->id;
    }
    void createOutline() override { asked << QStringLiteral("createOutline"); }
    void changeOutlineType(const ChapterPtr& entry) override {
        asked << QStringLiteral("changeOutlineType:") + entry->id;
    }
    void exportChapters(const QList<ChapterPtr>& chapters) override {
        QStringList ids;
        // The ids keep the order in which they were handed over, so "exportChapters:x,y" checks
        // the order of a volume's chapters as well as their number.
        for (const auto& c : chapters)
            ids << c->id;
        asked << QStringLiteral("exportChapters:") + ids.join(u',');
    }
    void exportBook() override { asked << QStringLiteral("exportBook"); }
    void deleteChapter(const ChapterPtr& chapter) override {
        asked << QStringLiteral("deleteChapter:") + chapter->id;
    }
    void deleteVolume(const VolumePtr& volume) override {
        asked << QStringLiteral("deleteVolume:") + volume->id;
    }
    void deleteBook() override { asked << QStringLiteral("deleteBook"); }
    void importChapter() override { asked << QStringLiteral("importChapter"); }
    void editBookInfo() override { asked << QStringLiteral("editBookInfo"); }
};
} // namespace

// Every row of the catalogue's menus reaches its presenter with what the row names: a volume's
// menu, a chapter's, an outline entry's, the header's "+" and "more".
class TestCataloguePresenter : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();

    // Searches the shared host, where the menus opened by the view appear; null until the row
    // exists.
    MouseHover* menuRow(const QString& text) const { return quill_test::menuRow(*host, text); }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("catalogue-presenter"));
        QVERIFY(host);
        QList<quill_test::CatalogueChapter> chapters;
        // Chapters x and y belong to volume v1, a has no volume, and o gets type 1 instead of the
        // chapter type, which makes it an outline entry on the second tab.
        for (const QString id : {"x", "y", "a", "o"})
            chapters.append(
                {id, id == QLatin1String("x") || id == QLatin1String("y") ? QStringLiteral("v1") : QString(),
                 QStringLiteral("章") + id, QStringLiteral("　　") + id,
                 id == QLatin1String("o") ? qint64(1) : qint64(ChapterEntity::chapterType)});
        quill_test::storeCatalogueBook({{QStringLiteral("v1"), QStringLiteral("第一卷")}}, chapters);
    }
    void cleanup() {
        // An open dialog would stay in the shared host and could be found by the next data row, so
        // each close is awaited before the registry is reset.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row gives the place to click, the menu text to choose and the one log entry expected.
    // An outline entry is deleted through deleteChapter, the same call as for a chapter, so only
    // the id tells them apart.
    void menuRowsReachThePresenter_data() {
        QTest::addColumn<QString>("where"); // a row's id, "+" or "more"
        QTest::addColumn<QString>("item");  // empty: the click itself asks
        QTest::addColumn<QString>("asked");
        QTest::newRow("volume, new chapter") << "v1"
                                             << "新建章节"
                                             << "createChapter:v1";
        QTest::newRow("volume, rename") << "v1"
                                        << "重命名"
                                        << "renameVolume:v1";
        QTest::newRow("volume, export") << "v1"
                                        << "导出分卷"
                                        << "exportChapters:x,y";
        QTest::newRow("volume, delete") << "v1"
                                        << "删除分卷"
                                        << "deleteVolume:v1";
        QTest::newRow("chapter, export") << "a"
                                         << "导出章节"
                                         << "exportChapters:a";
        QTest::newRow("chapter, delete") << "a"
                                         << "删除章节"
                                         << "deleteChapter:a";
        QTest::newRow("outline, kind") << "o"
                                       << "修改类型"
                                       << "changeOutlineType:o";
        QTest::newRow("outline, delete") << "o"
                                         << "删除大纲"
                                         << "deleteChapter:o";
        QTest::newRow("+ new chapter") << "+"
                                       << "新建章节"
                                       << "createChapterInSection";
        QTest::newRow("+ new volume") << "+"
                                      << "新建分卷"
                                      << "createVolume";
        // "+outline" is the same add button clicked with the outline tab in front. It opens no
        // menu there, so the item is empty and the click itself has to reach the presenter.
        QTest::newRow("+ on the outline tab") << "+outline"
                                              << ""
                                              << "createOutline";
        QTest::newRow("more, edit info") << "more"
                                         << "修改信息"
                                         << "editBookInfo";
        QTest::newRow("more, import") << "more"
                                      << "导入章节"
                                      << "importChapter";
        QTest::newRow("more, export book") << "more"
                                           << "导出书籍"
                                           << "exportBook";
        QTest::newRow("more, delete book") << "more"
                                           << "删除书籍"
                                           << "deleteBook";
    }
    void menuRowsReachThePresenter() {
        QFETCH(QString, where);
        QFETCH(QString, item);
        QFETCH(QString, asked);
        CatalogueSession catalogue;
        QVERIFY(catalogue.read(1));
        EditorSession& session = catalogue.session();
        auto* logic = session.bookMenu();
        BookEditorPresenter editor(host.get());
        auto presenter = std::make_shared<RecordingCataloguePresenter>(logic, &editor);
        auto* view =
            new BookMenuWidget(logic, EditorPageParts::catalogue(session), presenter, host->content());
        // Deletes the view on every way out, including a failed check. It is declared after the
        // session, editor and presenter, so the view goes before them.
        const auto gone = qScopeGuard([view] { delete view; });
        view->setGeometry(0, 0, 250, 600);
        view->show();
        QTRY_VERIFY(view->isVisible());

        if (where == QLatin1String("o")) {
            logic->setTabIndex(1);
            // The outline list is the last scroll area in the view, while the chapter list used
            // further down is the first.
            auto* list = view->findChildren<QScrollArea*>().last()->widget();
            // The list must be visible and at least one row high; o is the only entry, so y = 25
            // hits the middle of its row.
            QTRY_VERIFY(list->isVisible() && list->height() >= 50);
            QTest::mouseClick(list, Qt::RightButton, {}, QPoint(60, 25));
        } else if (where == QLatin1String("+") || where == QLatin1String("+outline")) {
            if (where == QLatin1String("+outline"))
                logic->setTabIndex(1);
            QTest::mouseClick(view->findChild<MouseHover*>(QStringLiteral("addButton")), Qt::LeftButton);
        } else if (where == QLatin1String("more")) {
            QTest::mouseClick(view->findChild<MouseHover*>(QStringLiteral("moreButton")), Qt::LeftButton);
        } else {
            auto* list = view->findChild<QScrollArea*>()->widget();
            // Waits for room for at least two rows of 50 pixels, since a click before the layout
            // is done would land outside them.
            QTRY_VERIFY(list->height() >= 100);
            const QList<CatalogueRow> rows = logic->rows();
            // Adds up the heights of the rows above the wanted one. With a single 50-pixel row
            // above it, top is 50 and the click goes to y = 75.
            int top = 0;
            for (const CatalogueRow& row : rows) {
                // The chapter's id comes before the volume's, so a chapter row inside v1 is not
                // taken for the volume itself.
                const QString id = row.chapter ? row.chapter->id : row.volume ? row.volume->id : QString();
                // The kind is checked as well as the id, because other kinds of row could carry
                // the same volume and would offer a different menu.
                if (id == where &&
                    (row.kind == CatalogueRow::Kind::chapter || row.kind == CatalogueRow::Kind::volume))
                    break;
                top += row.height();
            }
            // If no row matched, top is the sum of all heights and lies past the last row; the
            // test then stops here instead of clicking on empty space.
            QVERIFY(top < list->height());
            QTest::mouseClick(list, Qt::RightButton, {}, QPoint(60, top + 25));
        }
        if (!item.isEmpty()) {
            // The menu opens after the click has been handled, so its row is polled for before it
            // is used.
            QTRY_VERIFY(menuRow(item));
            QTest::mouseClick(menuRow(item), Qt::LeftButton);
        }
        // Comparing with a one-entry list rules out a second call as well as a wrong id.
        QTRY_COMPARE(presenter->asked, QStringList{asked});
    }
};

QUILL_TEST_MAIN(TestCataloguePresenter)
#include "tst_catalogue_presenter.moc"
