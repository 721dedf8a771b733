#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/font_manage_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "services/hotkeys/hot_key_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_hot_key_facility.h"
#include "support/test_env.h"
#include "widget/themed_label.h"
#include "widget/window_title_bar.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>

using quill_test::awaitTask;

namespace {
// What a tooltip shows: Qt guesses rich text as a label does.
QString shownToolTip(const QString& tip) {
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// Pure red appears only where the picture the markup points at was read and drawn.
bool showsPicture(QWidget* widget) {
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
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
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("plain-text-titles"));
        QVERIFY(host);
        picture = dir.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        DesktopFontList::setEnumerator([] { return QStringList{}; });
        HotKeyUtil::instance().setFacility(&facility);
    }
    void cleanup() {
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void titlesShowLiterally_data() {
        QTest::addColumn<QString>("text");
        const QString img = QStringLiteral("<img src=\"file://%1\" width=\"40\" height=\"40\">").arg(picture);
        QTest::newRow("picture") << img;
        QTest::newRow("chapter number, then a picture") << QStringLiteral("第1章 ") + img;
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("link") << QStringLiteral("<a href=\"file:///etc/passwd\">链接</a>");
    }
    void titlesShowLiterally() {
        QFETCH(QString, text);
        registry.put(new EditorConfigLogic, {}, true);
        FakeWindowPort window;
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        ChapterEntity chapter;
        chapter.id = QStringLiteral("c1");
        chapter.bookId = QStringLiteral("b1");
        chapter.title = text;
        chapter.content = QStringLiteral("正文");
        awaitTask(TBChapter().createChapter(chapter));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = text;
        EditorSession session(book);
        QTRY_VERIFY(session.bookEditor()->isReady());
        QTest::qWait(10);
        auto* pane = session.pane(EditorBodyTabManagerLogic::leftTag);
        awaitTask(pane->updateEditChapterInfo(QStringLiteral("c1")));
        registry.find<EditorBodyTabManagerLogic>()->openDoubleTab();

        // The split-screen header of the pane.
        EditorBodyWidget body(EditorBodyTabManagerLogic::leftTag);
        body.resize(1200, 400);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QTRY_COMPARE(body.headerTitle(), text);
        auto* header = body.findChild<ThemedLabel*>(QStringLiteral("paneHeaderTitle"));
        QVERIFY(header && header->isVisible());
        QVERIFY(!showsPicture(header->parentWidget()));

        // The window caption and the name shown in lock mode.
        EditorTopBarWidget bar;
        bar.resize(1200, 120);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QString name = QStringLiteral("《") + text + QStringLiteral("》");
        QCOMPARE(bar.caption()->title(), name);
        QVERIFY(!showsPicture(bar.caption()));
        session.topBar()->startLock({LockAppType::wordCount, 30});
        QCOMPARE(bar.lockedTitle()->text(), name);
        QVERIFY(bar.lockedTitle()->isVisible());
        QVERIFY(!showsPicture(bar.lockedTitle()));
        session.topBar()->unlock();

        // A font's name in the font manager and its tooltip.
        DynamicFontEntity font;
        font.fontName = text;
        font.fontFamily = QStringLiteral("hostile");
        font.type = DynamicFontEntity::importedFont;
        font.path = QStringLiteral("quill_fonts/none.ttf");
        ThemeUtil::importFont(font);
        FontManageDialog{}.show();
        DialogCard* card = quill_test::topDialogCard(*host);
        QVERIFY(card);
        QWidget* row = nullptr;
        for (auto* w : card->findChildren<QWidget*>(QStringLiteral("fontName")))
            if (shownToolTip(w->toolTip()) == text)
                row = w;
        QVERIFY2(row, "the imported font's row shows its name literally in its tooltip");
        QVERIFY(!showsPicture(card));
        ThemeUtil::deleteFont(font);
    }
};

QUILL_TEST_MAIN(TestPlainTextTitles)
#include "tst_plain_text_titles.moc"
