#include "appearance/theme_util.h"
#include "base/scope_guard.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/sensitive_util.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>

using quill_test::awaitTask;

namespace {
// Key presses carrying any text (QTest's key clicks take ASCII only).
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Paragraphs of Chinese text, about `length` characters, each line ended by `lineBreak`.
QString longText(int length, const QString& lineBreak = QStringLiteral("\n")) {
    QString text;
    text.reserve(length + length / 50);
    for (int i = 0; text.size() < length; ++i) {
        text += QStringLiteral("　　");
        for (int j = 0; j < 120; ++j)
            text += QChar(0x4E00 + (i * 131 + j * 7) % 2000);
        text += lineBreak;
    }
    return text;
}

// Every paragraph keeps the rows the ruled lines follow.
bool everyBlockHasLineHeight(const QTextDocument* document, qreal lineHeight) {
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (f.lineHeightType() != QTextBlockFormat::FixedHeight || f.lineHeight() != lineHeight)
            return false;
    }
    return true;
}
} // namespace

class TestEditorBodyWidget : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<EditorBodyWidget> view;

    EditorBodyTabLogic* pane() { return session->pane(QStringLiteral("1")); }
    void open(const QString& content) {
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter")));
        ChapterEntity c;
        c.id = QStringLiteral("c1");
        c.bookId = QStringLiteral("b1");
        c.title = QStringLiteral("第一章");
        c.content = content;
        awaitTask(TBChapter().createChapter(c));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        session = std::make_unique<EditorSession>(book);
        QVERIFY(QTest::qWaitFor([this] { return session->bookEditor()->isReady(); }));
        view = std::make_unique<EditorBodyWidget>(QStringLiteral("1"),
                                                  EditorPageParts::pane(*session, QStringLiteral("1")));
        view->resize(800, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        awaitTask(pane()->updateEditChapterInfo(QStringLiteral("c1")));
        view->contentField()->setFocus();
        QTRY_VERIFY(pane()->hasContentFocus());
    }
    void caretAt(int position, int anchor = -1) {
        QTextCursor c = view->contentField()->textCursor();
        c.setPosition(anchor < 0 ? position : anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        view->contentField()->setTextCursor(c);
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    void cleanup() {
        view.reset();
        session.reset();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Typing while the database refuses writes: the pane shows a lasting notice with the reason;
    // once the database takes writes again the text is stored and the notice goes.
    void refusedSaveShowsANotice() {
        EditorIntervals::saveRetryMs = 10;
        EditorIntervals::saveRetryMaxMs = 20;
        open(QStringLiteral("　　原文"));
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_chapter BEGIN "
                                              "SELECT RAISE(ABORT, 'database or disk is full'); END")));
        caretAt(4);
        typeText(view->contentField(), QStringLiteral("甲"));
        auto* notice = view->findChild<QLabel*>(QStringLiteral("saveFailureNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(notice->text().startsWith(QStringLiteral("保存失败：磁盘空间已满")));
        QVERIFY(!view->grab().isNull());
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER refuse")));
        QTRY_VERIFY(!notice->isVisible());
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->content,
                 QStringLiteral("　　原文甲"));
        EditorIntervals::reset();
    }

    // User edits go through the formatter: counted (1..8 and deletions; an input-method commit
    // whatever its length), one undo entry each; a caret move is no edit.
    void editBridge_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("undoEntries");
        QTest::newRow("type one character") << "key" << 1 << 1;
        QTest::newRow("paste 8") << "paste 8" << 8 << 1;
        QTest::newRow("paste 9") << "paste 9" << 0 << 1;
        QTest::newRow("input method commit of 12") << "ime 12" << 12 << 1;
        QTest::newRow("delete a selection of 30") << "delete 30" << 0 << 1;
        QTest::newRow("caret move only") << "move" << 0 << 0;
    }
    void editBridge() {
        QFETCH(QString, action);
        open(QString(40, u'字'));
        auto* field = view->contentField();
        auto* bottom = session->bottomBar();
        caretAt(10);
        qint64 typedBefore = bottom->typedCount();
        if (action == QLatin1String("key")) {
            QTest::keyClicks(field, QStringLiteral("a"));
        } else if (action.startsWith(QLatin1String("paste"))) {
            field->insertPlainText(QString(action.section(' ', 1).toInt(), u'p'));
        } else if (action.startsWith(QLatin1String("ime"))) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(12, u'词'));
            QCoreApplication::sendEvent(field, &commit);
        } else if (action.startsWith(QLatin1String("delete"))) {
            bottom->addTypedCount(100);
            typedBefore = bottom->typedCount();
            caretAt(35, 5);
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            caretAt(20);
        }
        QFETCH(int, counted);
        if (action.startsWith(QLatin1String("delete")))
            QCOMPARE(bottom->typedCount(), typedBefore - 30);
        else
            QCOMPARE(bottom->typedCount() - typedBefore, counted);
        QTEST(pane()->undoCount(), "undoEntries");
        // The model holds exactly what the field shows.
        QCOMPARE(pane()->contentController()->text(), field->toPlainText());
        QCOMPARE(pane()->chapter()->content, field->toPlainText());
    }

    // Program edits (the controller sets the text, a phrase insertion, undo) never pass the
    // formatter; an Enter expanded by the typing aid is one undo step and counts one.
    void programEditsBypassTheFormatter() {
        open(QStringLiteral("　　第一段"));
        registry.find<EditorConfigLogic>()->setEmptyRowCountIndex(3); // two empty rows
        auto* field = view->contentField();
        auto* bottom = session->bottomBar();
        caretAt(5);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(field->toPlainText(), QStringLiteral("　　第一段\n\n\n　　"));
        QCOMPARE(bottom->typedCount(), 1);
        QCOMPARE(pane()->undoCount(), 1);
        QCOMPARE(field->textCursor().position(), 10);
        pane()->undo();
        QCOMPARE(field->toPlainText(), QStringLiteral("　　第一段"));
        QCOMPARE(pane()->undoCount(), 0);

        pane()->contentController()->setText(QStringLiteral("程序写的"));
        QCOMPARE(field->toPlainText(), QStringLiteral("程序写的"));
        QCOMPARE(pane()->undoCount(), 0);
        QCOMPARE(bottom->typedCount(), 1);
    }

    // A chapter imported with "\r\n" is shown and stored as it is: typing elsewhere keeps them.
    void exactRoundTrip() {
        open(QStringLiteral("　　一\r\n　　二"));
        auto* field = view->contentField();
        QCOMPARE(field->toPlainText(), QStringLiteral("　　一\n　　二"));
        caretAt(7); // after 二 in the document
        typeText(field, QStringLiteral("三"));
        QCOMPARE(pane()->contentController()->text(), QStringLiteral("　　一\r\n　　二三"));
        QTRY_COMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->content,
                     QStringLiteral("　　一\r\n　　二三"));
    }

    // H = 800, bottom margin 50 % -> B = 420, M = 320; horizontal margin 3 -> P = 50.
    void layoutNumbers() {
        open(QStringLiteral("　　短"));
        auto* config = registry.find<EditorConfigLogic>();
        config->setBottomMarginIndex(50);
        config->setHorizontalMarginIndex(3);
        const int w = view->scrollArea()->viewport()->width();
        for (int i = 0; i < 3 && view->scrollArea()->viewport()->height() != 800; ++i) {
            view->resize(view->width(), view->height() + 800 - view->scrollArea()->viewport()->height());
            QTest::qWait(20);
        }
        QCOMPARE(view->scrollArea()->viewport()->height(), 800);
        QCOMPARE(view->bottomSpace(), 420);
        QCOMPARE(view->minContentHeight(), 320);
        QCOMPARE(view->sidePadding(), 50);
        QCOMPARE(pane()->viewWidth(), double(w - 100));
        QCOMPARE(pane()->viewHeight(), 800.0);
    }

    // The stored text colour is the one the pane opens with, not only the one chosen later.
    void storedColourOnOpen() {
        auto* config = registry.find<EditorConfigLogic>();
        config->setFontColorIndex(8);
        const QColor expected = config->currentFontColor();
        QVERIFY(expected != QColor(Qt::black));
        open(QStringLiteral("　　红字"));
        QCOMPARE(view->contentField()->palette().color(QPalette::Text), expected);
        QCOMPARE(view->titleField()->palette().color(QPalette::Text), config->titleStyle().color);
        const QImage shot = view->contentField()->grab().toImage();
        bool found = false;
        for (int y = 0; y < shot.height() && !found; ++y)
            for (int x = 0; x < shot.width() && !found; ++x)
                found = shot.pixelColor(x, y) == expected;
        QVERIFY(found);
        config->setFontColorIndex(0);
    }

    // A theme switch restyles the open chapter at once, both ways: title and content take the
    // font colour of the appearance now shown.
    void themeSwitchRestyles() {
        open(QStringLiteral("　　夜里"));
        auto* config = registry.find<EditorConfigLogic>();
        for (int i = 0; i < 2; ++i) {
            const QColor before = config->currentFontColor();
            awaitTask(ThemeUtil::switchThemeMode());
            const QColor now = config->currentFontColor();
            QVERIFY(now != before);
            QCOMPARE(view->contentField()->palette().color(QPalette::Text), now);
            QCOMPARE(view->titleField()->palette().color(QPalette::Text), now);
        }
    }

    // The badge appears anchored in the page's lower right corner at its full size.
    void badgeSitsInTheCorner() {
        open(QStringLiteral("　　坏词在此"));
        auto* config = registry.find<EditorConfigLogic>();
        config->setDiySensitiveList({QStringLiteral("坏词")});
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
        pane()->detectAllSensitive();
        auto* badge = view->findChild<EditorSensitiveWidget*>();
        QTRY_COMPARE(badge->count(), 1);
        QScrollArea* scroll = view->scrollArea();
        const QRect area(scroll->mapTo(view.get(), QPoint(0, 0)), scroll->size());
        QTRY_COMPARE(badge->size(), badge->sizeHint());
        const QRect place(badge->mapTo(view.get(), QPoint(0, 0)), badge->size());
        QCOMPARE(place.right(), area.right() - 15);
        QCOMPARE(place.bottom(), area.bottom() - 10);
    }

    // In split screen the header follows every title edit.
    void headerFollowsTitleEdits() {
        open(QStringLiteral("　　正文"));
        registry.find<EditorBodyTabManagerLogic>()->openDoubleTab();
        QTRY_COMPARE(view->headerTitle(), QStringLiteral("第一章"));
        view->titleField()->setFocus();
        view->titleField()->moveCursor(QTextCursor::End);
        typeText(view->titleField(), QStringLiteral(" 重逢"));
        QCOMPARE(pane()->titleController()->text(), QStringLiteral("第一章 重逢"));
        QCOMPARE(view->headerTitle(), QStringLiteral("第一章 重逢"));
    }

    void titleAndBadge() {
        open(QStringLiteral("　　坏词和坏词"));
        QTest::keyClicks(view->titleField(), QString(45, u't'));
        QCOMPARE(pane()->titleController()->text().size(), 40);

        auto* config = registry.find<EditorConfigLogic>();
        config->setDiySensitiveList({QStringLiteral("坏词"), QStringLiteral("章")});
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
        pane()->titleController()->setText(QStringLiteral("第一章"));
        pane()->detectAllSensitive();
        auto* badge = view->findChild<EditorSensitiveWidget*>();
        QTRY_COMPARE(badge->count(), 3);
        QCOMPARE(badge->text(), QStringLiteral("敏感词: 3个"));
        // The badge is as wide as the count it shows, also after the count changed.
        const auto fitted = [badge] {
            return badge->fontMetrics().size(Qt::TextSingleLine, badge->text()) + QSize(10, 8);
        };
        QCOMPARE(badge->sizeHint(), fitted());
        pane()->titleController()->setText(QStringLiteral("第一章坏词坏词坏词坏词坏词坏词坏词坏词坏词坏词"));
        pane()->detectAllSensitive();
        QTRY_COMPARE(badge->count(), 13);
        QCOMPARE(badge->sizeHint(), fitted());
        config->setIsSensitiveHighlight(false);
        QCOMPARE(badge->count(), 0);
    }

    // A chapter of hundreds of thousands of characters is shown without laying out all of it:
    // the page's height is estimated until Qt has laid out the rest, then it is exact; every
    // paragraph keeps its line height and typing at the end still lands in the model.
    void bigChapterIsLaidOutLazily() {
        open(QStringLiteral("　　短"));
        auto* field = view->contentField();
        const QString text = longText(300'000);
        pane()->contentController()->setText(text);
        QVERIFY(!field->isLaidOut());
        QCOMPARE(field->toPlainText(), text);
        QVERIFY(everyBlockHasLineHeight(field->document(), view->lineHeight()));
        const int rows = int(field->document()->blockCount());
        QVERIFY(field->contentHeight() > rows * view->lineHeight());
        QTRY_VERIFY_WITH_TIMEOUT(field->isLaidOut(), 30000);
        const int laidOut = int(std::ceil(field->document()->documentLayout()->documentSize().height()));
        QTRY_COMPARE(field->height(), laidOut + 3);
        QCOMPARE(view->scrollArea()->widget()->height(),
                 EditorBodyTabLogic::titleHeight + field->height() + view->bottomSpace());

        // A new font size reaches every paragraph without laying the text out at once; the
        // selection stays.
        caretAt(20, 10);
        auto* config = registry.find<EditorConfigLogic>();
        config->setFontSizeIndex(config->fontSizeIndex() + 2);
        QVERIFY(!field->isLaidOut());
        QVERIFY(everyBlockHasLineHeight(field->document(), view->lineHeight()));
        QCOMPARE(field->textCursor().anchor(), 10);
        QCOMPARE(field->textCursor().position(), 20);
        QCOMPARE(field->toPlainText(), text);

        field->moveCursor(QTextCursor::End);
        typeText(field, QStringLiteral("尾"));
        QCOMPARE(pane()->contentController()->text(), text + QStringLiteral("尾"));
    }

    // A long chapter opened with highlighting on is painted first; its sensitive hits are searched
    // afterwards and reach the field, the same as a fresh search of the text finds.
    void bigChapterGetsItsSensitiveHitsAfterItsPaint() {
        auto* config = registry.find<EditorConfigLogic>();
        config->setDiySensitiveList({QStringLiteral("坏词"), QStringLiteral("恶")});
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
        // The settings outlive the test; the other tests open their texts without highlights.
        const ScopeGuard off([config] {
            config->setIsSensitiveHighlight(false);
            config->setIsUseDiySensitive(false);
        });
        const QString line = QStringLiteral("　　好坏词好恶。\n");
        const QString text = line.repeated(EditorSensitiveLogic::backgroundFrom / int(line.size()) + 10);
        open(text);
        auto* model = pane()->contentController();
        QCOMPARE(view->contentField()->toPlainText(), text);
        auto* sensitive = session->sensitive(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!sensitive->isScanning(model), 20000);
        const auto fresh =
            RichTextAnnotation::matchWordList(text, SensitiveUtil::sensitiveStyle(),
                                              AnnotationType::sensitive, EditorSensitiveLogic::activeWords());
        QVERIFY(!fresh.isEmpty());
        const auto hits = model->sensitiveAnnotations();
        QCOMPARE(hits.size(), fresh.size());
        QCOMPARE(hits.first().range.start, fresh.first().range.start);
        QCOMPARE(hits.last().range.end, fresh.last().range.end);
    }

    // The rest of a long text is laid out in the background in short steps: Qt's own steps grow
    // to 200,000 characters at once, and the author's keys would wait for each of them.
    void bigChapterIsLaidOutInShortSteps() {
        open(QStringLiteral("　　短"));
        auto* field = view->contentField();
        pane()->contentController()->setText(longText(600'000));
        QVERIFY(!field->isLaidOut());
        QTextDocument* doc = field->document();
        const auto laidOutEnd = [doc] {
            int low = 0;
            int high = doc->blockCount() - 1;
            while (low < high) {
                const int middle = (low + high + 1) / 2;
                if (doc->findBlockByNumber(middle).layout()->lineCount() > 0)
                    low = middle;
                else
                    high = middle - 1;
            }
            return doc->findBlockByNumber(low).position();
        };
        int widest = 0;
        QElapsedTimer clock;
        clock.start();
        while (!field->isLaidOut() && clock.elapsed() < 60000) {
            const int before = laidOutEnd();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            widest = std::max(widest, laidOutEnd() - before);
        }
        QVERIFY(field->isLaidOut());
        QVERIFY2(widest < 100'000, qPrintable(QString::number(widest)));
        const int laidOut = int(std::ceil(doc->documentLayout()->documentSize().height()));
        QTRY_COMPARE(field->height(), laidOut + 3);
    }

    // Pasting a long text is one user edit (one undo step, the exact text in the model with its
    // line breaks made "\n", the caret after it) done under the loading layer; the document
    // is rebuilt as a whole and keeps the line height on every paragraph.
    void bigPasteIsOneEditUnderTheLoadingLayer() {
        RecordingHud hud;
        open(QStringLiteral("　　前文\n　　后文"));
        auto* field = view->contentField();
        caretAt(4);
        // (A paste ending in a line break would get the typing aid's indent after it.)
        const QString pasted = longText(150'000, QStringLiteral("\r\n")).chopped(2);
        QString stored = pasted;
        stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        bool loadingWhileStored = false;
        connect(pane()->contentController(), &RichTextEditingController::valueChanged, this,
                [&] { loadingWhileStored = loadingWhileStored || hud.loading; });
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        const QString expected = QStringLiteral("　　前文") + stored + QStringLiteral("\n　　后文");
        QCOMPARE(pane()->contentController()->text().size(), expected.size());
        QCOMPARE(pane()->contentController()->text(), expected);
        QCOMPARE(field->toPlainText(), expected);
        QCOMPARE(field->textCursor().position(), 4 + stored.size());
        QCOMPARE(pane()->contentController()->selection().baseOffset, 4 + stored.size());
        QCOMPARE(pane()->undoCount(), 1);
        QVERIFY(everyBlockHasLineHeight(field->document(), view->lineHeight()));
        QVERIFY(loadingWhileStored);
        QVERIFY(!hud.loading);
        QTRY_COMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->content, expected);
    }
};

QUILL_TEST_MAIN(TestEditorBodyWidget)
#include "tst_editor_body_widget.moc"
