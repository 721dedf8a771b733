/*
 * Feeds names that contain HTML markup to the screens that show them, and checks that the
 * characters appear as they were typed. Some rows carry an image tag that points at a red square
 * on disk, so a widget that renders the markup paints pure red. showsPicture() looks for that in
 * the pixels, while expectNoMarkupShown() checks label formats and tooltips. One test takes a text
 * through the editor's screens and the font manager, the other through five routes of the shelf.
 * The host is shared by all rows, so dialogs, controllers and pages have to be cleared between
 * them.
 */
#include "app/studio_presenters.h"
#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/font_manage_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/bookshelf/widgets/bookshelf_container_page.h"
#include "services/hotkeys/hot_key_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_hot_key_facility.h"
#include "support/shelf_rows.h"
#include "support/test_env.h"
#include "widget/themed_label.h"
#include "widget/window_title_bar.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>

using quill_test::awaitTask;

namespace {
// What a tooltip shows: Qt guesses rich text as a label does.
QString shownToolTip(const QString& tip) {
    QTextDocument document;
    // Takes the same branch as Qt does for a tooltip. A raw bold row would come out as just x and
    // differ from its source, while an escaped one comes back as the full text, so comparing the
    // result with the original tells the two apart.
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// Pure red appears only where the picture the markup points at was read and drawn.
bool showsPicture(QWidget* widget) {
    // Converted to a format without alpha, so a pixel can be compared directly with qRgb(255, 0,
    // 0). The match is exact; reddish pixels do not count.
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
}

// No label that guesses rich text, and no tooltip that would be read as markup, holds the text.
void expectNoMarkupShown(QWidget* root, const QString& text) {
    // A QLabel guesses the format by default, so a label that holds the text must be set to plain
    // text explicitly.
    for (auto* label : root->findChildren<QLabel*>())
        if (label->text().contains(text))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    // An escaped tooltip no longer contains the raw text and is passed over; only a tooltip
    // holding it unescaped has to be one that Qt would not take for markup.
    for (auto* w : root->findChildren<QWidget*>())
        if (w->toolTip().contains(text))
            QVERIFY2(!Qt::mightBeRichText(w->toolTip()), qPrintable(w->toolTip()));
}

void hostileTexts(const QString& picture) {
    QTest::addColumn<QString>("text");
    // The size given in the tag equals that of the file, 40 by 40, so the square is drawn unscaled
    // and its pixels stay pure red.
    const QString img = QStringLiteral("<img src=\"file://%1\" width=\"40\" height=\"40\">").arg(picture);
    QTest::newRow("picture") << img;
    // Qt's guess skips plain characters in front of the first tag, so text that starts harmlessly
    // can still be taken for markup.
    QTest::newRow("chapter number, then a picture") << QStringLiteral("第1章 ") + img;
    QTest::newRow("bold") << QStringLiteral("<b>x</b>");
    QTest::newRow("link") << QStringLiteral("<a href=\"file:///etc/passwd\">链接</a>");
}
} // namespace

// Titles and names come from imports, sync pulls and conflicts: every screen that shows one shows
// its markup as the characters they are and reads no file the markup names.
class TestPlainTextTitles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString picture; // a red square on disk, for the <img> rows
    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();
    FakeHotKeyFacility facility;

private Q_SLOTS:
    // Runs before the data functions, so `picture` already holds its path when the rows are built
    // from it.
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("plain-text-titles"));
        QVERIFY(host);
        picture = dir.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        // An empty list keeps the fonts installed on the machine out of the test.
        DesktopFontList::setEnumerator([] { return QStringList{}; });
        HotKeyUtil::instance().setFacility(&facility);
    }
    void cleanup() {
        // Dialogs can be stacked, so they are closed one at a time, and each close is awaited
        // before the count is read again.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        // Delivers pending deleteLater() calls now, so objects from this row are gone before the
        // next one registers its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void titlesShowLiterally_data() { hostileTexts(picture); }
    void titlesShowLiterally() {
        QFETCH(QString, text);
        registry.put(new EditorConfigLogic, {}, true);
        FakeWindowPort window;
        // Every row creates the same ids b1, v1 and c1, so the records of the row before must go
        // first.
        quill_test::clearShelf();
        VolumeEntity volume;
        volume.id = QStringLiteral("v1");
        volume.bookId = QStringLiteral("b1");
        volume.title = text;
        volume.sort = 1;
        awaitTask(TBVolume().createVolume(volume));
        ChapterEntity chapter;
        chapter.id = QStringLiteral("c1");
        chapter.bookId = QStringLiteral("b1");
        chapter.volumeId = QStringLiteral("v1");
        chapter.title = text;
        chapter.content = QStringLiteral("正文");
        awaitTask(TBChapter().createChapter(chapter));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = text;
        awaitTask(TBBook().createBook(book));
        EditorSession session(book);
        QTRY_VERIFY(session.bookEditor()->isReady());
        auto* pane = session.pane(EditorBodyTabManagerLogic::leftTag);
        awaitTask(pane->updateEditChapterInfo(QStringLiteral("c1")));
        // The pane's header belongs to the split screen, so a second pane has to be open before it
        // can be looked for.
        registry.find<EditorBodyTabManagerLogic>()->openDoubleTab();

        // The split-screen header of the pane.
        EditorBodyWidget body(EditorBodyTabManagerLogic::leftTag,
                              EditorPageParts::pane(session, EditorBodyTabManagerLogic::leftTag));
        body.resize(1200, 400);
        body.show();
        // The widget has to be on screen: isVisible() is checked below, and the grab should show
        // it as a user sees it.
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QTRY_COMPARE(body.headerTitle(), text);
        auto* header = body.findChild<ThemedLabel*>(QStringLiteral("paneHeaderTitle"));
        QVERIFY(header && header->isVisible());
        QVERIFY(!showsPicture(header->parentWidget()));
        expectNoMarkupShown(&body, text);

        // The catalogue: the volume's and the chapter's rows.
        awaitTask(session.bookEditor()->getBook());
        QCOMPARE(session.bookEditor()->book().volumeList.size(), 1);
        BookMenuWidget catalogue(session.bookMenu(), EditorPageParts::catalogue(session));
        catalogue.resize(260, 500);
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QTest::qWait(50);
        QVERIFY(!showsPicture(&catalogue));
        expectNoMarkupShown(&catalogue, text);

        // The window caption and the name shown in lock mode.
        EditorTopBarWidget bar(EditorPageParts::topBar(session));
        bar.resize(1200, 120);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The caption puts book-title marks around the name, so the markup no longer stands at the
        // start of the text.
        const QString name = QStringLiteral("《") + text + QStringLiteral("》");
        QCOMPARE(bar.caption()->title(), name);
        QVERIFY(!showsPicture(bar.caption()));
        session.topBar()->startLock({LockAppType::wordCount, 30});
        QCOMPARE(bar.lockedTitle()->text(), name);
        QVERIFY(bar.lockedTitle()->isVisible());
        QVERIFY(!showsPicture(bar.lockedTitle()));
        // Ends the lock, so that it does not reach into the font part below or the next row.
        session.topBar()->unlock();

        // A font's name in the font manager and its tooltip.
        DynamicFontEntity font;
        font.fontName = text;
        font.fontFamily = QStringLiteral("hostile");
        font.type = DynamicFontEntity::importedFont;
        font.path = QStringLiteral("quill_fonts/none.ttf");
        ThemeUtil::importFont(font);
        FontManageDialog{}.show(*host);
        DialogCard* card = quill_test::topDialogCard(*host);
        QVERIFY(card);
        // The row is found by what its tooltip displays, since the raw tooltip may hold an escaped
        // form of the name. Finding none is itself a failure.
        QWidget* row = nullptr;
        for (auto* w : card->findChildren<QWidget*>(QStringLiteral("fontName")))
            if (shownToolTip(w->toolTip()) == text)
                row = w;
        QVERIFY2(row, "the imported font's row shows its name literally in its tooltip");
        QVERIFY(!showsPicture(card));
        // Takes the font out again, so that the next row does not find this row's entry in the
        // dialog.
        ThemeUtil::deleteFont(font);
    }

    // The shelf and its sub-pages show book and group names from sync and imports.
    void shelfNamesShowLiterally_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("text");
        const QString img = QStringLiteral("<img src=\"file://%1\" width=\"40\" height=\"40\">").arg(picture);
        // Five routes with two texts give ten rows. The argument g1 is the id of the group that
        // the test creates; routes that need none get an empty one.
        for (const auto& [route, argument] :
             {std::pair{"/", ""}, std::pair{"/bookGroup", "g1"}, std::pair{"/bookBatchEdit", "g1"},
              std::pair{"/bookTrash", ""}, std::pair{"/bookSort", ""}}) {
            QTest::addRow("%s picture", route) << route << argument << img;
            QTest::addRow("%s bold", route) << route << argument << QStringLiteral("<b>x</b>");
        }
    }
    void shelfNamesShowLiterally() {
        QFETCH(QString, route);
        QFETCH(QString, argument);
        QFETCH(QString, text);
        quill_test::clearShelf();
        GroupEntity group;
        group.id = QStringLiteral("g1");
        group.name = text;
        awaitTask(TBGroup().createGroup(group));
        // One book outside the groups, one in g1 and one in the trash, so that the shelf, the
        // group pages and the trash each have a name to show.
        for (const auto& [id, groupId, trashed] :
             {std::tuple{"b1", "", false}, std::tuple{"b2", "g1", false}, std::tuple{"b3", "", true}}) {
            BookEntity book;
            book.id = QLatin1String(id);
            book.name = text;
            book.groupId = QLatin1String(groupId);
            awaitTask(TBBook().createBook(book));
            if (trashed)
                awaitTask(TBBook().softDeleteBook(book.id));
        }
        auto* page = BookshelfContainerPage::buildRoute(route, argument,
                                                        std::make_shared<StudioShelfPresenter>(host.get()));
        host->setContent(page);
        host->resize(1080, 728);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // The page shows the name (its tiles and rows are named after what they show) ...
        const auto named = [&] {
            // Guards the negative checks that follow: a page that has not loaded yet shows no
            // markup either, so the name must first be found on a visible widget.
            for (auto* w : page->findChildren<QWidget*>())
                if (w->accessibleName() == text && w->isVisible())
                    return true;
            return false;
        };
        if (route != QLatin1String("/bookSort")) {
            QTRY_VERIFY(named());
        } else {
            // Its rows come with the shelf's read.
            quill_test::settleDatabase(2);
            QCoreApplication::processEvents();
        }
        // ... as the characters they are.
        QVERIFY(!showsPicture(page));
        expectNoMarkupShown(page, text);
        // Takes the tested page out of the shared host, so that the next row starts from an empty
        // one.
        host->setContent(new QWidget);
    }
};

QUILL_TEST_MAIN(TestPlainTextTitles)
#include "tst_plain_text_titles.moc"
