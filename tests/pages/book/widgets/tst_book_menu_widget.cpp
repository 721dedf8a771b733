/*
 * Compares painted chapter rows pixel by pixel, and drives the catalogue view with clicks to see
 * that the menu controller and the dialogs follow. The painting tests need no session or window:
 * they draw into images of equal size and format. The others open a session on the book stored
 * once in initTestCase(), show the view and send clicks at positions taken from the controller or
 * from child widgets. The last one imports a chapter and relies on the number of loose chapters
 * stored at the start.
 */
#include "appearance/theme_util.h"
#include "base/time_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/catalogue_book.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_settings.h"
#include "widget/pixel_font.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

using quill_test::CatalogueSession;

class TestBookMenuWidget : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        QList<quill_test::CatalogueChapter> chapters;
        // x and y go into volume v1, while a and b get an empty volume id and stay loose. The
        // click targets and the final chapter count rest on this split.
        for (const QString id : {"x", "y", "a", "b"})
            chapters.append(
                {id, id == QLatin1String("x") || id == QLatin1String("y") ? QStringLiteral("v1") : QString(),
                 id, QStringLiteral("　　") + id});
        quill_test::storeCatalogueBook({{QStringLiteral("v1"), QStringLiteral("第一卷")}}, chapters);
    }
    void cleanup() {
        registry.reset();
        // Objects handed to deleteLater() would otherwise wait for an event loop; delivering the
        // events here destroys them before the next test fills the registry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A chapter row's figures (count, time, sync state) are drawn from shaped runs exactly as
    // text drawn into the line's box: the same pixels, cut at the row's end the same way.
    void chapterFiguresDrawnAsText_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("inVolume");
        QTest::newRow("wide, synced") << 247 << false << false;
        QTest::newRow("wide, not synced, in a volume") << 247 << true << true;
        QTest::newRow("cut at the row's end") << 150 << true << false;
    }
    // Paints the row once through CatalogueRowParts and once with plain drawText() calls, then
    // requires equal images.
    void chapterFiguresDrawnAsText() {
        QFETCH(int, width);
        QFETCH(bool, dirty);
        QFETCH(bool, inVolume);
        // The title is left unset: the expected image holds nothing but the figures, so a title
        // would make the two differ.
        ChapterEntity chapter;
        chapter.id = QStringLiteral("c");
        chapter.wordCount = 50'012;
        chapter.updatedAt = QDateTime(QDate(2026, 12, 16), QTime(7, 33)).toMSecsSinceEpoch();
        chapter.dirty = dirty ? 1 : 0;
        chapter.volumeId = inVolume ? QStringLiteral("v1") : QString();
        const QRect row(0, 0, width, CatalogueRow::rowHeight);
        QImage drawn(row.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        {
            // The inner block ends the painter before the image is used again.
            QPainter p(&drawn);
            CatalogueRowParts::paintChapter(p, row, chapter, false, false, nullptr);
        }
        QImage expected(row.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setFont(pixelFont(p.font(), 10));
            p.setPen(ThemeUtil::subtitleColor());
            QStringList figures{QStringLiteral("50012字"), TimeUtil::dateTimeStr(chapter.updatedAt)};
            if (dirty)
                figures << QStringLiteral("尚未同步");
            const QRect figuresLine = CatalogueRowParts::chapterFiguresRect(row);
            // Figures start at 30 px, or at 45 px when the chapter is indented under a volume.
            int x = inVolume ? 45 : 30;
            for (const QString& text : figures) {
                // The box ends at the row's right edge and drawText() clips to it. For the 150 px
                // row right() is 149, so the first box, from x = 30, is 119 px wide.
                p.drawText(QRect(x, figuresLine.top(), row.right() - x, figuresLine.height()),
                           Qt::AlignVCenter | Qt::AlignLeft, text);
                // The next figure starts 15 px after the measured end of this one, so a longer
                // count pushes the time and the sync state to the right.
                x += p.fontMetrics().horizontalAdvance(text) + 15;
            }
        }
        QCOMPARE(drawn, expected);
    }

    // A save changes a row's figures: painted again only where they changed, the row reads as
    // it would painted whole.
    void changedFiguresRepaintedInPlace_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("dirty");
        QTest::newRow("last digit") << qint64(50'013) << qint64(0) << qint64(0);
        // From 99,999 to 100,000 the count grows from five digits to six, so the time after it
        // moves as well and has to be part of the changed region.
        QTest::newRow("one digit more") << qint64(100'000) << qint64(0) << qint64(0);
        QTest::newRow("next minute") << qint64(50'013) << qint64(1) << qint64(0);
        QTest::newRow("not synced any more") << qint64(50'013) << qint64(0) << qint64(1);
    }
    // Paints the old figures, repaints just the changed region with the new ones, and compares the
    // result with a fresh image painted whole.
    void changedFiguresRepaintedInPlace() {
        QFETCH(qint64, words);
        QFETCH(qint64, minutes);
        QFETCH(qint64, dirty);
        ChapterEntity chapter;
        chapter.id = QStringLiteral("c");
        chapter.title = QStringLiteral("第一章");
        chapter.wordCount = 99'999;
        chapter.updatedAt = QDateTime(QDate(2026, 12, 16), QTime(7, 33)).toMSecsSinceEpoch();
        // The row starts at y = 50 in a 150 px high image, so a region worked out without the
        // row's own offset would repaint the wrong place and show in the comparison.
        const QRect row(0, 50, 247, CatalogueRow::rowHeight);
        // The same font goes to the painter and to changedFigures(): the region is right only if
        // the text is measured as it is drawn.
        const QFont font;
        const auto painted = [&](QImage& image, const ChapterEntity& shown, const QRegion* area) {
            QPainter p(&image);
            p.setFont(font);
            // With an area, the clip keeps the rest of the image untouched and the white fill
            // removes the old glyphs; without the fill new digits would be drawn over old ones. A
            // null area paints the whole row.
            if (area) {
                p.setClipRegion(*area);
                for (const QRect& rect : *area)
                    p.fillRect(rect, Qt::white);
            }
            CatalogueRowParts::paintChapter(p, row, shown, true, false, nullptr, area);
        };
        QImage image(247, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        painted(image, chapter, nullptr);
        // Has to be taken before the fields change, as it describes what the image shows now.
        const CatalogueRowParts::ChapterFace before = CatalogueRowParts::chapterFace(chapter, true);
        chapter.wordCount = words;
        // Minutes to milliseconds: 1 adds 60,000 and turns 7:33 into 7:34.
        chapter.updatedAt += minutes * 60'000;
        chapter.dirty = dirty;
        const QRegion changed = CatalogueRowParts::changedFigures(
            row, before, CatalogueRowParts::chapterFace(chapter, true), font);
        // An empty region would pass the next check without proving anything.
        QVERIFY(!changed.isEmpty());
        // Nothing may remain once the figures' line is subtracted: the repaint must not reach the
        // title or a neighbouring row.
        QCOMPARE(changed - CatalogueRowParts::chapterFiguresRect(row), QRegion());
        painted(image, chapter, &changed);
        QImage whole(image.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        painted(whole, chapter, nullptr);
        QCOMPARE(image, whole);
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
        CatalogueSession catalogue;
        QVERIFY(catalogue.read(1));
        EditorSession& session = catalogue.session();
        auto* menu = session.bookMenu();
        // switchOrder() flips the order, so it is called only when the current order differs from
        // the wanted one; the volume click below is guarded for the same reason.
        if (menu->isDescOrder() != desc)
            menu->switchOrder();
        if (session.bookEditor()->book().volumeList.first()->isExpanded != expand)
            menu->onLeftClickVolume(session.bookEditor()->book().volumeList.first());

        BookMenuWidget view(menu, EditorPageParts::catalogue(session));
        view.resize(250, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* scroll = view.findChild<QScrollArea*>();
        // Taken after order and expansion are set, since both change where the target's row
        // starts. It is empty when the target has no row.
        const auto offset = catalogueRowOffset(menu->rows(), target);
        QVERIFY(offset);
        // The click goes to the scrolled content, so the offset is used as it is; 25 px more puts
        // it inside the row instead of on its upper edge.
        QTest::mouseClick(scroll->widget(), Qt::LeftButton, {}, QPoint(60, int(*offset) + 25));
        // With no active chapter the value reads as an empty string, which matches no target, so
        // the check waits for the click to take effect.
        QTRY_COMPARE(menu->activeChapterId().value_or(QString()), target);
        if (desc)
            menu->switchOrder();
    }
    // The tabs and the outline filter are painted: each tab and each chip has a stand-in named by
    // its words, over the part it names (a click there lands on that part).
    void paintedPartsAreNamed() {
        CatalogueSession catalogue;
        QVERIFY(catalogue.read(1));
        EditorSession& session = catalogue.session();
        auto* menu = session.bookMenu();
        BookMenuWidget view(menu, EditorPageParts::catalogue(session));
        view.resize(250, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto clickNamed = [&view](const QString& name) {
            for (auto* part : view.findChildren<QWidget*>())
                if (part->accessibleName() == name && part->isVisible() &&
                    part->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                    // geometry() is in the parent's coordinates, so its center can be clicked on
                    // the parent without mapping.
                    QWidget* surface = part->parentWidget();
                    QTest::mouseClick(surface, Qt::LeftButton, {}, part->geometry().center());
                    return true;
                }
            return false;
        };
        QVERIFY(clickNamed(QStringLiteral("大纲")));
        QCOMPARE(menu->tabIndex(), 1);
        QVERIFY(clickNamed(QStringLiteral("角色设定")));
        QCOMPARE(menu->outlineSelectedIndex(), 5);
        QVERIFY(clickNamed(QStringLiteral("全部")));
        QCOMPARE(menu->outlineSelectedIndex(), 0);
        QVERIFY(clickNamed(QStringLiteral("章节目录")));
        QCOMPARE(menu->tabIndex(), 0);
    }
    // The header's buttons in the running catalogue: "+" on the outline tab opens the new-outline
    // dialog with the filter's kind; "+" on the chapter tab asks for the section first when the
    // book has volumes; "导入章节" reads the picked file and asks for its place.
    void headerActions() {
        OverlaySettings::init();
        // Without animation, dialogs open and close with no running time to wait for.
        OverlaySettings::current().animationMs = 0;
        OverlayHost host;
        CatalogueSession catalogue;
        QVERIFY(catalogue.read(1));
        EditorSession& session = catalogue.session();
        auto* menu = session.bookMenu();
        BookEditorPresenter editor(&host);
        auto* view = new BookMenuWidget(menu, EditorPageParts::catalogue(session), &editor);
        host.setContent(view);
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const auto click = [](QWidget* w) {
            QVERIFY(w);
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
        // Looks in the topmost dialog, so the menu must already be open. A missing row gives null,
        // which click() reports as a failure.
        const auto menuRow = [&](const QString& text) -> QWidget* {
            for (auto* w : host.topDialogContent()->findChildren<MouseHover*>())
                if (w->accessibleName() == text)
                    return w;
            return nullptr;
        };
        auto* add = view->findChild<MouseHover*>(QStringLiteral("addButton"));

        menu->setTabIndex(1);
        // Index 5 is the 角色设定 filter; the placeholder checked below shows that the new outline
        // takes this kind.
        menu->setOutlineSelectedIndex(5);
        click(add);
        QVERIFY(host.topDialogContent()->findChild<QWidget*>(QStringLiteral("createOutline")));
        QCOMPARE(host.topDialogContent()->findChild<QLineEdit*>()->placeholderText(),
                 QStringLiteral("请输入角色设定标题"));
        QTest::keyClick(&host, Qt::Key_Escape);
        // The dialog has to be gone before the next step, because later lookups search whichever
        // one is on top.
        QTRY_COMPARE(host.dialogCount(), 0);

        menu->setTabIndex(0);
        click(add);
        click(menuRow(QStringLiteral("新建章节")));
        // The top dialog can be missing for a moment between the menu and the chapter dialog, so
        // null is tested first on each try.
        QTRY_VERIFY(host.topDialogContent() &&
                    host.topDialogContent()->findChild<MouseHover*>(QStringLiteral("selectionField")));
        QTest::keyClick(&host, Qt::Key_Escape);
        QTRY_COMPARE(host.dialogCount(), 0);

        // The file's base name becomes the imported chapter's title, as the last check expects.
        QFile file(dir.filePath(QStringLiteral("楔子.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("　　开篇。").toUtf8());
        file.close();
        const QString path = file.fileName();
        // Answers with the path instead of opening a system dialog. A coroutine lambda's captures
        // live in the lambda object, not in the coroutine, so this one is replaced only after the
        // import has gone on to its next dialog.
        FilePicker::setOpen(
            [path](QString, QStringList) -> QCoro::Task<std::optional<QString>> { co_return path; });
        click(view->findChild<MouseHover*>(QStringLiteral("moreButton")));
        click(menuRow(QStringLiteral("导入章节")));
        QTRY_VERIFY(host.topDialogContent() &&
                    host.topDialogContent()->findChild<QWidget*>(QStringLiteral("moveVolume")));
        FilePicker::setOpen({});
        auto* card = quill_test::topDialogCard(host);
        QTRY_VERIFY(card->findChildren<MouseHover*>().size() >= 3); // the rows have been read
        click(quill_test::dialogButton(card, QStringLiteral("确定")));
        // chapterList holds the loose chapters: a and b, then the imported one. x and y belong to
        // the volume and are not counted.
        QTRY_COMPARE(session.bookEditor()->book().chapterList.size(), 3);
        QCOMPARE(session.bookEditor()->book().chapterList.last()->title, QStringLiteral("楔子"));
    }
};

QUILL_TEST_MAIN(TestBookMenuWidget)
#include "tst_book_menu_widget.moc"
