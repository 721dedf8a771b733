#include "appearance/theme_util.h"
#include "base/color_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "pages/book/widgets/catalogue_rows_view.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_bottom_bar_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/search_text_field.h"
#include "pages/book/widgets/settings/color_selector_item.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sounds/keyboard_sound_output.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/editor_page_fixture.h"
#include "support/held_worker.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/overlay/overlay_host.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <utility>

using quill_test::awaitTask;
using quill_test::EditorPageFixture;

Q_DECLARE_METATYPE(FeaturePanelType)

namespace {
class CountingSoundOutput : public KeyboardSoundOutput {
public:
    void play(const QString&, const QString& soundName, double, double) override { played << soundName; }
    QStringList played;
};

bool isRegistered(HotKeyType type) {
    return HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(type));
}

// Whether the window shows the whole caret of the field (the page scrolls, not the field).
bool caretOnScreen(QTextEdit* field) {
    return field->viewport()->visibleRegion().boundingRect().contains(field->cursorRect());
}

// The regions a widget was painted in since the last take, in its own coordinates.
class PaintedRegions : public QObject {
public:
    explicit PaintedRegions(QWidget* widget)
        : widget_(widget) {
        widget->installEventFilter(this);
    }
    QRegion take() { return std::exchange(painted_, {}); }
    const QRegion& painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* widget_;
    QRegion painted_;
};

// Every update asked for so far has been painted: the window paints all of them at once, so the
// paint of one asked for now comes after them.
// A key typed as an input method's keyboard gives it: "字" alone, without a key code.
void typeCharacter(QWidget* field, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key(0), Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
}

bool paintsSettled(QWidget* elsewhere) {
    PaintedRegions marker(elsewhere);
    elsewhere->update();
    return QTest::qWaitFor([&marker] { return !marker.painted().isEmpty(); });
}

QString numberedLines(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line)
        text += QStringLiteral("　　第%1行").arg(line) + QString(30, u'字') + u'\n';
    return text;
}

// `text` in the left pane, its content field focused, once the page scrolls over ten pages:
// the page's scroll bar (null when it never did).
QScrollBar* showFocused(EditorPageFixture& fixture, const QString& text) {
    auto* body = fixture.page()->findChild<EditorBodyWidget*>();
    fixture.leftPane()->contentController()->setText(text);
    body->contentField()->setFocus();
    QScrollBar* bar = body->findChild<QScrollArea*>()->verticalScrollBar();
    // The page settled: the split-screen header of a single pane is gone, so the page's height no
    // longer changes under the test.
    const bool ready = QTest::qWaitFor(
        [&] {
            return body->contentField()->hasFocus() && bar->maximum() > 10 * bar->pageStep() &&
                   body->scrollArea()->height() == body->height();
        },
        20000);
    return ready ? bar : nullptr;
}

// The page opened on `lines` numbered lines, its content field focused (see showFocused).
struct FocusedPage {
    EditorPageFixture fixture;
    QString text;
    EditorBodyWidget* body = nullptr;
    EditorContentField* field = nullptr;
    QScrollBar* bar = nullptr;

    bool open(int lines) {
        text = numberedLines(lines);
        if (!fixture.open())
            return false;
        body = fixture.page()->findChild<EditorBodyWidget*>();
        field = body->contentField();
        bar = showFocused(fixture, text);
        return bar != nullptr;
    }
};
// Makes `word` the author's own sensitive word and highlights it until the returned guard ends.
[[nodiscard]] auto highlightOwnWord(const QString& word) {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    config->setDiySensitiveList({word});
    config->setIsUseDiySensitive(true);
    config->setIsSensitiveHighlight(true);
    return qScopeGuard([config] { config->setIsSensitiveHighlight(false); });
}

} // namespace

// The editor page composed as the application composes it, with the platform's own hot-key
// facility and keyboard hook (the application-wide filters where there is no X server).
class TestBookEditorPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        EditorIntervals::soundConfigMs = 0;
        // The recent chapter lies far below the catalogue's first screen.
        EditorPageFixture::storeBook(80, QStringLiteral("c70"));
        KeyboardSoundManager::instance().initialize();
    }
    void cleanup() {
        KeyboardSoundManager::instance().setOutput(nullptr);
        KeyboardSoundManager::instance().setupSoundConfig(false, {}, 1, 1);
    }

    // The editor keys are held while the window has the focus, dropped when another window takes
    // it or the window is minimised, and each press of the immersive key toggles the mode.
    void editorKeysFollowTheWindowFocus() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QWindow* window = fixture.window()->windowHandle();
        QTRY_VERIFY(isRegistered(HotKeyType::immersiveMode));
        for (int i = 1; i <= 10; ++i) {
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
            QCOMPARE(fixture.editor()->isImmersiveMode(), i % 2 == 1);
        }

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!isRegistered(HotKeyType::undo));
        QVERIFY(!isRegistered(HotKeyType::immersiveMode));
        QVERIFY(!isRegistered(HotKeyType::intent));
        QTest::keyClick(other.windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!fixture.editor()->isImmersiveMode());

        fixture.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window()));
        QTRY_VERIFY(isRegistered(HotKeyType::undo));
        QVERIFY(isRegistered(HotKeyType::immersiveMode));

        fixture.window()->showMinimized();
        QTRY_VERIFY(!isRegistered(HotKeyType::undo));
    }

    // The top bar's random names and lock buttons open their dialogs on the window, through the
    // page's presenter; Escape closes them.
    void topBarDialogsOpenOnTheWindow_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("part"); // a part of the dialog: its class or object name
        QTest::newRow("random names") << int(EditorTopBarWidget::randomName) << "RandomNameDialogContent";
        QTest::newRow("lock") << int(EditorTopBarWidget::lock) << "lockBody";
    }
    void topBarDialogsOpenOnTheWindow() {
        QFETCH(int, slot);
        QFETCH(QString, part);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* bar = fixture.page()->findChild<EditorTopBarWidget*>();
        QVERIFY(bar);
        QWidget* button = bar->button(EditorTopBarWidget::Slot(slot));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(fixture.window()->dialogCount(), 1);
        QWidget* shown = fixture.window()->topDialogContent();
        QList<QWidget*> parts = shown->findChildren<QWidget*>();
        parts << shown;
        bool found = false;
        for (QWidget* w : parts)
            found =
                found || w->objectName() == part || QString::fromLatin1(w->metaObject()->className()) == part;
        QVERIFY(found);
        QTest::keyClick(fixture.window(), Qt::Key_Escape);
        QTRY_COMPARE(fixture.window()->dialogCount(), 0);
    }

    // The bottom bar's quick-input add and the batch view's merge ask on the window, through the
    // page's presenter; Escape closes the question.
    void textQuestionsOpenOnTheWindow_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("title");
        QTest::newRow("quick input") << false << "添加快捷输入";
        QTest::newRow("merge") << true << "合并章节";
    }
    void textQuestionsOpenOnTheWindow() {
        QFETCH(bool, merge);
        QFETCH(QString, title);
        HiveUtil::setBool(QStringLiteral("isShowQuickInput"), true);
        auto restore = qScopeGuard([] { HiveUtil::setBool(QStringLiteral("isShowQuickInput"), false); });
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QWidget* button = nullptr;
        if (merge) {
            ControllerRegistry::instance().find<BookMenuLogic>()->setMenuMode(BookMenuLogic::batchEdit);
            BookBatchEditWidget* batch = nullptr;
            QTRY_VERIFY((batch = fixture.page()->findChild<BookBatchEditWidget*>()) && batch->book() &&
                        batch->isVisible());
            auto* rows = batch->findChild<QWidget*>(QStringLiteral("batchRows"));
            for (int row : {0, 1})
                QTest::mouseClick(rows, Qt::LeftButton, {},
                                  QPoint(60, row * BookBatchEditWidget::rowHeight + 25));
            QCOMPARE(batch->selectedChapters().size(), 2);
            button = batch->findChild<QWidget*>(QStringLiteral("batchAction:合并章节"));
        } else {
            auto* bar = fixture.page()->findChild<EditorBottomBarWidget*>();
            QVERIFY(bar);
            for (QWidget* w : bar->findChildren<QWidget*>())
                if (w->accessibleName() == title)
                    button = w;
        }
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(fixture.window()->dialogCount(), 1);
        bool titled = false;
        for (ThemedLabel* label : fixture.window()->topDialogContent()->findChildren<ThemedLabel*>())
            titled = titled || label->text() == title;
        QVERIFY(titled);
        QTest::keyClick(fixture.window(), Qt::Key_Escape);
        QTRY_COMPARE(fixture.window()->dialogCount(), 0);
    }

    // The status bar's add takes a phrase by the phrase manager's rule: one holding the ";" that
    // joins the stored list is refused there too (it would come back as two phrases), and the
    // question stays open.
    void quickInputAddKeepsThePhraseRule_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("separator") << "a;b"
                                   << "快捷短语不能包含“;”" << QStringList{};
        QTest::newRow("separator alone") << ";"
                                         << "快捷短语不能包含“;”" << QStringList{};
        QTest::newRow("plain") << " a b "
                               << "" << QStringList{"a b"};
    }
    void quickInputAddKeepsThePhraseRule() {
        QFETCH(QString, entered);
        QFETCH(QString, toast);
        QFETCH(QStringList, stored);
        HiveUtil::setBool(QStringLiteral("isShowQuickInput"), true);
        auto restore = qScopeGuard([] { HiveUtil::setBool(QStringLiteral("isShowQuickInput"), false); });
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        RecordingHud hud;
        QWidget* add = nullptr;
        for (QWidget* w : fixture.page()->findChild<EditorBottomBarWidget*>()->findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("添加快捷输入"))
                add = w;
        QVERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        QTRY_COMPARE(fixture.window()->dialogCount(), 1);
        auto* field = fixture.window()->topDialogContent()->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(entered);
        QWidget* confirm = nullptr;
        for (QWidget* w : fixture.window()->topDialogContent()->findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("确定"))
                confirm = w;
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
        if (toast.isEmpty()) {
            QTRY_COMPARE(fixture.editor()->quickInputList(), stored);
            QTRY_COMPARE(fixture.window()->dialogCount(), 0);
            QCOMPARE(hud.toasts, QStringList{});
        } else {
            QTRY_COMPARE(hud.toasts, QStringList{toast});
            QCOMPARE(fixture.window()->dialogCount(), 1);
            // The store works in order on one thread: whatever was written is read back here.
            QCOMPARE(awaitTask(TBBook().findBookQuickInputList(fixture.editor()->book().id)), stored);
        }
    }

    // A stored "on" counts after a start: each key typed into a pane's field reaches the sound
    // output; a stored "off" keeps it silent.
    void typingSoundsFollowTheStoredSwitch_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("on") << true << QStringList{"A", "B", "Space"};
        QTest::newRow("off") << false << QStringList{};
    }
    void typingSoundsFollowTheStoredSwitch() {
        QFETCH(bool, stored);
        HiveUtil::setBool(QStringLiteral("isEnableKeyboardSound"), stored);
        CountingSoundOutput output;
        KeyboardSoundManager::instance().setOutput(&output);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QTRY_COMPARE(KeyboardSoundManager::instance().isEnableKeyboardSound(), stored);
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QVERIFY(body);
        body->contentField()->setFocus();
        QTRY_VERIFY(body->contentField()->hasFocus());
        for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Space})
            QTest::keyClick(fixture.window()->windowHandle(), key);
        QTEST(output.played, "played");
    }

    // A key that moves the caret where the page does not show it (to the end or the start of a
    // long text, a page down or up, an arrow past the edge) scrolls the page to the caret, without
    // changing the text; Page Down moves by what the page shows, not to the end of the text.
    void navigationKeysBringTheCaretIntoView_data() {
        QTest::addColumn<bool>("caretAtEnd");
        QTest::addColumn<bool>("pageAtEnd");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        const int none = int(Qt::NoModifier);
        QTest::newRow("Ctrl+End") << false << false << int(Qt::Key_End) << int(Qt::ControlModifier) << 1;
        // As a chapter opens: the caret at the end of the text, the page at its top.
        QTest::newRow("Ctrl+End, the caret already there")
            << true << false << int(Qt::Key_End) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Home") << true << true << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Page Down") << false << false << int(Qt::Key_PageDown) << none << 2;
        QTest::newRow("Page Up") << true << true << int(Qt::Key_PageUp) << none << 2;
        QTest::newRow("Shift+Page Down")
            << false << false << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("Down past the bottom") << false << false << int(Qt::Key_Down) << none << 40;
        QTest::newRow("Up past the top") << true << true << int(Qt::Key_Up) << none << 40;
        QTest::newRow("Left, the caret below the page") << true << false << int(Qt::Key_Left) << none << 1;
    }
    void navigationKeysBringTheCaretIntoView() {
        QFETCH(bool, caretAtEnd);
        QFETCH(bool, pageAtEnd);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QVERIFY(body);
        EditorContentField* field = body->contentField();
        const QString text = numberedLines(400);
        QScrollBar* bar = showFocused(fixture, text);
        QVERIFY(bar);
        QTextCursor start = field->textCursor();
        start.movePosition(caretAtEnd ? QTextCursor::End : QTextCursor::Start);
        field->setTextCursor(start);
        bar->setValue(pageAtEnd ? bar->maximum() : 0);
        QCOMPARE(caretOnScreen(field), caretAtEnd == pageAtEnd);
        const int before = field->textCursor().position();

        for (int i = 0; i < presses; ++i)
            QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(caretOnScreen(field));
        QCOMPARE(fixture.leftPane()->contentController()->text(), text);
        // The caret stops above the bottom margin typing keeps it over: the next key does not move
        // the page again.
        QTRY_VERIFY(!bar->findChild<QPropertyAnimation*>());
        const int settled = bar->value();
        fixture.leftPane()->adjustCursorLocation();
        QVERIFY(!bar->findChild<QPropertyAnimation*>());
        QCOMPARE(bar->value(), settled);
        if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // Each press moves by about what the page shows.
            const int moved = std::abs(field->textCursor().position() - before);
            QVERIFY2(moved > 0 && moved < text.size() / 4, qPrintable(QString::number(moved)));
        }
    }

    // Ctrl+End in a long chapter still being laid out: the page's height is then an estimate from
    // the text laid out so far, here short of the real one (long paragraphs first, short lines
    // after them). The caret is shown at the end once the page has grown to it.
    void ctrlEndBeforeTheLayoutEndsReachesTheEnd() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        QScrollBar* bar = body->scrollArea()->verticalScrollBar();
        QString text;
        for (int paragraph = 0; paragraph < 100; ++paragraph)
            text += QStringLiteral("　　") + QString(2000, u'字') + u'\n';
        for (int line = 0; line < 50'000; ++line)
            text += QStringLiteral("　　短行\n");
        QVERIFY(text.size() > EditorContentField::wholeTextThreshold);
        // The chapter is saved with what the pane shows: the tests after this one find it as it was.
        RichTextEditingController* content = fixture.leftPane()->contentController();
        const auto restore = qScopeGuard([content, was = content->text()] { content->setText(was); });
        content->setText(text);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus() && bar->maximum() > 0);
        QVERIFY(!field->isLaidOut());
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(field->textCursor().position(), field->document()->characterCount() - 1);
        QTRY_VERIFY_WITH_TIMEOUT(field->isLaidOut(), 30000);
        QTRY_VERIFY2(caretOnScreen(field), qPrintable(QStringLiteral("shown %1 of %2, caret at %3")
                                                          .arg(bar->value())
                                                          .arg(bar->maximum())
                                                          .arg(field->cursorRect().bottom())));
        // And stays there.
        QVERIFY(paintsSettled(body));
        QVERIFY(caretOnScreen(field));
    }

    // A key that starts a line under the bottom of the page shows it at once, over the bottom
    // margin.
    void typingAtTheBottomKeepsTheCaretShown() {
        FocusedPage page;
        QVERIFY(page.open(200));
        // The caret on the last line the page shows.
        QTextCursor c(page.field->document());
        c.setPosition(page.text.size() / 2);
        page.field->setTextCursor(c);
        const QRect caret = page.field->cursorRect();
        const int caretBottom =
            page.field->viewport()->mapTo(page.body->scrollArea()->widget(), caret.topLeft()).y() +
            caret.height();
        page.bar->setValue(caretBottom - page.bar->pageStep() + 2);
        QVERIFY(caretOnScreen(page.field));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(page.field, Qt::Key_Return);
            QVERIFY(caretOnScreen(page.field));
            // Shown over the bottom margin at once: the caret check after the key moves nothing,
            // where a scroll to the edge and a glide over the margin would move the page twice.
            const int shown = page.bar->value();
            QTest::qWait(EditorIntervals::caretCheckMs + 100);
            QCOMPARE(page.bar->value(), shown);
        }
    }

    // The phrase row opening under the page takes its bottom away: the line the author types on,
    // at the bottom before, stays shown, as it does when the window is made lower. A line that
    // was not shown brings no scroll.
    void aShorterPageKeepsTheCaretShown() {
        FocusedPage page;
        QVERIFY(page.open(200));
        // Typing at the end of the chapter, the page scrolled as far as it goes: it has to go further
        // than it could before the row opened.
        QTextCursor c(page.field->document());
        c.movePosition(QTextCursor::End);
        page.field->setTextCursor(c);
        page.bar->setValue(page.bar->maximum());
        QVERIFY(caretOnScreen(page.field));
        auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
        const auto rowOff = qScopeGuard([config] { config->setIsShowQuickInput(false); });
        QWidget* view = page.body->scrollArea()->viewport();
        const int heightBefore = view->height();
        config->setIsShowQuickInput(true);
        QTRY_VERIFY(view->height() < heightBefore);
        const int shorter = view->height();
        QTRY_VERIFY(caretOnScreen(page.field));

        // The caret far above the page: opening the row moves nothing.
        config->setIsShowQuickInput(false);
        QTRY_VERIFY(view->height() > shorter);
        c.setPosition(0);
        page.field->setTextCursor(c);
        page.bar->setValue(page.bar->maximum() / 2);
        const int shown = page.bar->value();
        config->setIsShowQuickInput(true);
        QTRY_COMPARE(view->height(), shorter);
        QCoreApplication::processEvents();
        QCOMPARE(page.bar->value(), shown);
    }

    // A scroll to where the page already is starts no animation (the caret check asks after every
    // key); one elsewhere still runs.
    void scrollToTheSameOffsetStaysStill() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QString text;
        for (int line = 0; line < 200; ++line)
            text += QStringLiteral("　　第%1行").arg(line) + QString(30, u'字') + u'\n';
        fixture.leftPane()->contentController()->setText(text);
        QScrollBar* bar = body->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const auto animated = [bar] { return bar->findChild<QPropertyAnimation*>() != nullptr; };
        body->scrollTo(bar->value(), 250);
        QVERIFY(!animated());
        body->scrollTo(0, 250);
        QVERIFY(animated());
        QTRY_COMPARE(bar->value(), 0);

        // Asked again on its way, as the caret check does after each key, the scroll goes on: a
        // new one from where the page stands would never arrive while keys keep coming.
        const int target = bar->maximum() / 3;
        QElapsedTimer asking;
        asking.start();
        while (asking.elapsed() < 600) {
            body->scrollTo(target, 250);
            QTest::qWait(60);
        }
        QCOMPARE(bar->value(), target);
        // A scroll elsewhere replaces the one under way.
        body->scrollTo(0, 250);
        QTest::qWait(50);
        body->scrollTo(target / 2, 250);
        QTRY_COMPARE(bar->value(), target / 2);
    }

    // The caret check measures the caret's line on every key without making a cursor: its top
    // and bottom are those of the caret the field shows there, wherever the page is scrolled.
    void caretLinesAsTheFieldMeasuresThem() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        QString text;
        for (int line = 0; line < 120; ++line)
            text += QStringLiteral("　　第%1行").arg(line) + QString(90, u'字') + u'\n';
        QScrollBar* bar = showFocused(fixture, text);
        QVERIFY(bar);
        bar->setValue(bar->maximum() / 2);
        const QTextBlock block = field->document()->findBlockByNumber(60);
        QVERIFY(block.layout()->lineCount() > 1);
        const int wrapped = block.position() + block.layout()->lineAt(1).textStart();
        for (const int at :
             {0, 1, block.position(), wrapped - 1, wrapped, wrapped + 1,
              block.position() + block.length() - 1, field->document()->characterCount() - 1}) {
            QTextCursor c(field->document());
            c.setPosition(at);
            const QRect line = field->lineRectAt(at);
            const QRect caret = field->cursorRect(c);
            QCOMPARE(line.top(), caret.top());
            QCOMPARE(line.bottom(), caret.bottom());
            QVERIFY(line.left() <= caret.left() && caret.left() <= line.right() + 1);
        }
        // Two places together (a character's ends): one line, across a wrap, across paragraphs.
        const int last = field->document()->characterCount() - 1;
        for (const auto& [first, second] :
             QList<std::pair<int, int>>{{wrapped - 2, wrapped - 1},
                                        {wrapped - 1, wrapped},
                                        {wrapped, wrapped},
                                        {block.position() - 1, block.position()},
                                        {1, wrapped},
                                        {last - 1, last}}) {
            const QRectF both = field->linesRectAt(first, second);
            QCOMPARE(both, QRectF(field->lineRectAt(first)).united(QRectF(field->lineRectAt(second))));
        }
    }

    // The sensitive words are drawn over every line the page shows wherever it is scrolled, and
    // only around what it shows.
    void highlightsCoverWhatThePageShows_data() {
        QTest::addColumn<double>("scrolled");
        QTest::newRow("top") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("bottom") << 1.0;
    }
    void highlightsCoverWhatThePageShows() {
        QFETCH(double, scrolled);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const auto highlighted = highlightOwnWord(QStringLiteral("敏感"));
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        QString text;
        QList<int> hits;
        for (int line = 0; line < 400; ++line) {
            text += QStringLiteral("　　第%1行").arg(line);
            hits << int(text.size());
            text += QStringLiteral("敏感") + QString(20, u'字') + u'\n';
        }
        fixture.leftPane()->contentController()->setText(text);
        fixture.leftPane()->detectAllSensitive();
        QScrollBar* bar = body->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10 * bar->pageStep());
        bar->setValue(int(bar->maximum() * scrolled));
        const auto drawn = [field](int at) {
            const auto& shades = field->shades();
            return std::any_of(shades.begin(), shades.end(), [at](const EditorContentField::Shade& s) {
                return s.start <= at && at + 2 <= s.end;
            });
        };
        const auto shown = [field](int at) {
            QTextCursor c(field->document());
            c.setPosition(at);
            return field->viewport()->visibleRegion().boundingRect().intersects(field->cursorRect(c));
        };
        QTRY_VERIFY(!field->shades().isEmpty());
        int seen = 0;
        for (int at : hits) {
            if (!shown(at))
                continue;
            ++seen;
            QTRY_VERIFY2(drawn(at), qPrintable(QString::number(at)));
        }
        QVERIFY(seen > 5);
        QVERIFY(field->shades().size() < seen + 10);
    }

    // Words found while the page is out of sight (a page sliding in as a chapter opens) are
    // drawn as soon as it shows, without a click or a key to ask for them.
    void highlightsFoundOutOfSightShowWithThePage() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const auto highlighted = highlightOwnWord(QStringLiteral("敏感"));
        BookEditorPage* page = fixture.page();
        EditorContentField* field = page->findChild<EditorBodyWidget*>()->contentField();
        const QPoint home = page->pos();
        page->move(home + QPoint(3 * page->width(), 0));
        fixture.leftPane()->contentController()->setText(QStringLiteral("　　敏感在前"));
        fixture.leftPane()->detectAllSensitive();
        QVERIFY(!fixture.leftPane()->contentController()->sensitiveAnnotations().isEmpty());
        // The highlights were drawn for what the field showed then: nothing.
        QTest::qWait(100);
        QVERIFY(field->shades().isEmpty());
        page->move(home);
        QTRY_COMPARE(field->shades().size(), 1);
    }

    // A key's text is painted before the highlights are drawn again: a key that completes a
    // sensitive word shows the word at once and its shade in the paint right after.
    void keyIsPaintedBeforeItsHighlights() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const auto highlighted = highlightOwnWord(QStringLiteral("敏感"));
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        fixture.leftPane()->contentController()->setText(QStringLiteral("　　敏感在前，敏"));
        fixture.leftPane()->detectAllSensitive();
        QTRY_COMPARE(field->shades().size(), 1);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QVERIFY(paintsSettled(fixture.page()->findChild<EditorBottomBarWidget*>()));
        // The shades the field holds when it is first painted after the key.
        struct AtFirstPaint : QObject {
            EditorContentField* field = nullptr;
            qsizetype shades = -1;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && shades < 0)
                    shades = field->shades().size();
                return false;
            }
        } atFirstPaint;
        atFirstPaint.field = field;
        field->viewport()->installEventFilter(&atFirstPaint);
        typeCharacter(field, QStringLiteral("感"));
        QTRY_VERIFY(atFirstPaint.shades >= 0);
        field->viewport()->removeEventFilter(&atFirstPaint);
        QCOMPARE(atFirstPaint.shades, qsizetype(1));
        QTRY_COMPARE(field->shades().size(), 2);
    }

    // Every key's counts are drawn right after the key's text, in the paint that follows it, with
    // no second of the clock to carry them; the first key also enables "撤销" in that paint. A
    // selection shows its length at once.
    void countsAreDrawnAfterEveryKey() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        auto* bar = fixture.page()->findChild<EditorBottomBarWidget*>();
        EditorContentField* field = body->contentField();
        QWidget* undo = nullptr;
        QWidget* figures = nullptr;
        for (QWidget* child : fixture.page()->findChildren<QWidget*>()) {
            if (child->accessibleName() == QStringLiteral("撤销"))
                undo = child;
            if (child->accessibleName().contains(QStringLiteral("本章字数")))
                figures = child;
        }
        QVERIFY(undo && figures);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QVERIFY(!fixture.leftPane()->isCanUndo());
        QVERIFY(paintsSettled(bar));
        // The clock's second stays away: only the keys can bring the counts.
        auto* second = ControllerRegistry::instance().find<EditorBottomBarLogic>()->findChild<QTimer*>();
        QVERIFY(second && second->interval() == 1000);
        second->stop();
        // Each paint of the window, what the text, the undo button and the figures were painted in,
        // and what the figures read when they were.
        struct Passes : QObject {
            QObject* watched[3] = {};
            EditorBottomBarWidget* bar = nullptr;
            int pass = 0;
            QList<int> paints[3];
            QStringList figuresRead;
            bool eventFilter(QObject* object, QEvent* event) override {
                if (event->type() == QEvent::UpdateRequest)
                    ++pass;
                else if (event->type() == QEvent::Paint)
                    for (int i = 0; i < 3; ++i)
                        if (object == watched[i]) {
                            paints[i] << pass;
                            if (i == 2)
                                figuresRead << bar->shownFiguresText();
                        }
                return false;
            }
        } passes;
        passes.watched[0] = field->viewport();
        passes.watched[1] = undo;
        passes.watched[2] = figures;
        passes.bar = bar;
        fixture.window()->installEventFilter(&passes);
        for (QObject* watched : passes.watched)
            watched->installEventFilter(&passes);
        for (int key = 1; key <= 3; ++key) {
            for (QList<int>& paints : passes.paints)
                paints.clear();
            passes.figuresRead.clear();
            typeCharacter(field, QStringLiteral("字"));
            const QString counts = QStringLiteral("码字: %1字").arg(key);
            const QString chapter =
                QStringLiteral("本章字数: %1").arg(fixture.leftPane()->chapter()->wordCount);
            QTRY_VERIFY2(!passes.figuresRead.isEmpty() && passes.figuresRead.constLast().contains(chapter),
                         qPrintable(passes.figuresRead.join(u'\n')));
            QVERIFY2(bar->figuresText().contains(counts), qPrintable(bar->figuresText()));
            QVERIFY(!passes.paints[0].isEmpty());
            QVERIFY2(passes.paints[2].first() > passes.paints[0].first(),
                     qPrintable(QStringLiteral("key %1: text %2, counts %3")
                                    .arg(key)
                                    .arg(passes.paints[0].first())
                                    .arg(passes.paints[2].first())));
            if (key == 1) {
                QTRY_VERIFY(!passes.paints[1].isEmpty());
                QCOMPARE(passes.paints[1].first(), passes.paints[2].first());
                QVERIFY(undo->isEnabled());
            }
        }
        // Two characters selected.
        QTextCursor selected = field->textCursor();
        selected.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
        field->setTextCursor(selected);
        const QString selection =
            QStringLiteral("本章字数: 2/%1").arg(fixture.leftPane()->chapter()->wordCount);
        QTRY_VERIFY2(bar->shownFiguresText().contains(selection), qPrintable(bar->shownFiguresText()));
    }

    // A highlight looks as the selection of its characters does: the same boxes, in the same
    // colour, under the text, also where a word wraps onto the next line; and it follows an edit
    // before it until it is drawn again.
    void highlightsLookLikeSelections() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const auto highlighted = highlightOwnWord(QStringLiteral("敏感词"));
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        // Hits at every offset of a line, so that some wrap.
        QString text = QStringLiteral("　　开头 ");
        for (int filler = 0; filler < 60; ++filler)
            text += QString(filler % 7, u'字') + QStringLiteral("敏感词") + (filler % 5 == 0 ? u'\n' : u'，');
        fixture.leftPane()->contentController()->setText(text);
        fixture.leftPane()->detectAllSensitive();
        body->setFocus(); // no caret in the pictures
        QTRY_VERIFY(field->shades().size() > 20);
        const auto picture = [field](bool asSelections) {
            QImage image(field->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            if (!asSelections) {
                field->viewport()->render(&image, {}, {}, QWidget::DrawChildren);
                return image;
            }
            QPainter p(&image);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette = field->palette();
            context.clip = QRectF(image.rect());
            for (const EditorContentField::Shade& shade : field->shades()) {
                QAbstractTextDocumentLayout::Selection selection;
                selection.cursor = QTextCursor(field->document());
                selection.cursor.setPosition(shade.start);
                selection.cursor.setPosition(shade.end, QTextCursor::KeepAnchor);
                selection.format.setBackground(shade.color);
                context.selections << selection;
            }
            field->document()->documentLayout()->draw(&p, context);
            return image;
        };
        QImage plain(field->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(Qt::white);
        {
            QPainter p(&plain);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette = field->palette();
            field->document()->documentLayout()->draw(&p, context);
        }
        QVERIFY(picture(false) != plain);
        QCOMPARE(picture(false), picture(true));
        // Typed before the hits: they move along at once, before they are drawn again.
        QTextCursor c(field->document());
        c.setPosition(2);
        field->setTextCursor(c);
        field->setFocus();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("加"));
        QCoreApplication::sendEvent(field, &typed);
        body->setFocus();
        const QString shown = field->document()->toPlainText();
        for (const EditorContentField::Shade& shade : field->shades())
            QCOMPARE(shown.mid(shade.start, shade.end - shade.start), QStringLiteral("敏感词"));
        QCOMPARE(picture(false), picture(true));
        // Another key moves every hit again; a paint of a few lines alone shows theirs in place.
        field->setFocus();
        QCoreApplication::sendEvent(field, &typed);
        body->setFocus();
        const QImage whole = picture(true);
        for (const int top : {0, 37, 90, 161}) {
            const QRect band(0, top, field->viewport()->width(), 30);
            QImage part(field->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::white);
            field->viewport()->render(&part, band.topLeft(), QRegion(band), QWidget::DrawChildren);
            QCOMPARE(part.copy(band), whole.copy(band));
        }
    }

    // Keys typed before the chapter's first history snapshot is stored ask for it once: the
    // chapter gets one snapshot, not one per key.
    void quickKeysStoreOneFirstSnapshot() {
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter_history")));
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const QString id = fixture.leftPane()->chapter()->id;
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QVERIFY(body);
        body->contentField()->setFocus();
        QTRY_VERIFY(body->contentField()->hasFocus());
        {
            // Each key's ask waits behind this, as behind a slow disk.
            HeldWorker held;
            for (int i = 0; i < 20; ++i)
                QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_A);
        }
        const auto snapshots = [&id] { return awaitTask(TBChapterHistory().findHistoryListByChapterId(id)); };
        QTRY_VERIFY(!snapshots().isEmpty());
        // Read, compare with the latest, store, trim: every ask still on its way is done after these.
        quill_test::settleDatabase(8);
        QCOMPARE(snapshots().size(), 1);
        QVERIFY(QString(snapshots().first().content).contains(QString(20, u'a')));
    }

    // The page torn down while the database refuses the chapter's text (disk full), with the
    // refused save waiting for its retry or still on its way: the text outlives the page and is
    // stored once the database takes it again.
    void teardownKeepsRefusedText_data() {
        QTest::addColumn<bool>("onItsWay");
        QTest::addColumn<int>("key"); // each row's text of its own
        QTest::newRow("refused, waiting for the retry") << false << int(Qt::Key_Z);
        QTest::newRow("save on its way") << true << int(Qt::Key_X);
    }
    void teardownKeepsRefusedText() {
        QFETCH(bool, onItsWay);
        QFETCH(int, key);
        const QString typed = QString(3, QChar(key).toLower());
        EditorIntervals::saveRetryMs = 10;
        EditorIntervals::saveRetryMaxMs = 40;
        const auto refuse = [](bool on) {
            awaitTask(TBBase().rawUpdate(
                on ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_chapter BEGIN "
                                    "SELECT RAISE(ABORT, 'database or disk is full'); END")
                   : QStringLiteral("DROP TRIGGER IF EXISTS refuse")));
        };
        const auto restore = qScopeGuard([&refuse] {
            refuse(false);
            EditorIntervals::reset();
        });
        auto fixture = std::make_unique<EditorPageFixture>();
        QVERIFY(fixture->open());
        const QString id = fixture->leftPane()->chapter()->id;
        auto* field = fixture->page()->findChild<EditorBodyWidget*>()->contentField();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        refuse(true);
        const auto typeKeys = [&fixture, key] {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(fixture->window()->windowHandle(), Qt::Key(key));
        };
        if (onItsWay) {
            HeldWorker slowDisk;
            typeKeys();
            fixture->leftPane()->flushSave();
            fixture.reset();
        } else {
            typeKeys();
            QTRY_VERIFY(!fixture->leftPane()->saveFailure().isEmpty());
            fixture.reset();
        }
        const auto storedText = [&id] { return QString(awaitTask(TBChapter().findChapter(id))->content); };
        quill_test::settleDatabase(2);
        QVERIFY(!storedText().contains(typed));
        refuse(false);
        QTRY_VERIFY(storedText().contains(typed));
    }

    // Opening a book scrolls the catalogue to the recent chapter only while the setting is on; the
    // chapter opens either way.
    void catalogueOpensAtTheRecentChapter_data() {
        QTest::addColumn<bool>("jump");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void catalogueOpensAtTheRecentChapter() {
        QFETCH(bool, jump);
        HiveUtil::setBool(QStringLiteral("isJumpToRecentChapter"), jump);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        QCOMPARE(fixture.leftPane()->chapter()->id, QStringLiteral("c70"));
        auto* menu = fixture.page()->findChild<BookMenuWidget*>();
        QVERIFY(menu);
        QScrollBar* bar = menu->findChild<QScrollArea*>()->verticalScrollBar();
        if (jump) {
            QTRY_VERIFY(bar->value() > 0);
        } else {
            // The scroll would come with the book's first catalogue, which the open has shown.
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), 0);
        }
    }

    // A key typed in the open chapter changes its word count in the catalogue once the text is
    // saved: only the line of that chapter's row with its count is painted again, not its title
    // nor the catalogue around it; a change signal that changes nothing the catalogue shows paints
    // nothing there.
    void catalogueRepaintsOnlyTheChangedRow() {
        HiveUtil::setBool(QStringLiteral("isJumpToRecentChapter"), true);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* menu = fixture.page()->findChild<BookMenuWidget*>();
        auto* rows = menu->findChild<QScrollArea*>()->widget();
        auto* logic = ControllerRegistry::instance().find<BookMenuLogic>();
        QWidget* elsewhere = fixture.page()->findChild<EditorBottomBarWidget*>();
        QTRY_VERIFY(menu->findChild<QScrollArea*>()->verticalScrollBar()->value() > 0);
        auto* field = fixture.page()->findChild<EditorBodyWidget*>()->contentField();
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QVERIFY(paintsSettled(elsewhere));
        PaintedRegions rowsPainted(rows);
        PaintedRegions menuPainted(menu);

        Q_EMIT fixture.editor()->changed({});
        Q_EMIT logic->changed({});
        QVERIFY(paintsSettled(elsewhere));
        QCOMPARE(rowsPainted.take(), QRegion());
        QCOMPARE(menuPainted.take(), QRegion());

        const ChapterPtr shown = fixture.editor()->book().getChapterEntity(QStringLiteral("c70"));
        const qint64 before = shown->wordCount;
        typeCharacter(field, QStringLiteral("字"));
        // The save hands the catalogue the pane's count.
        QTRY_VERIFY(shown->wordCount != before);
        QCOMPARE(shown->wordCount, fixture.leftPane()->chapter()->wordCount);
        // The row is painted with the status bar's next repaint.
        QTRY_VERIFY(!rowsPainted.painted().isEmpty());
        QVERIFY(paintsSettled(elsewhere));
        const auto offset = catalogueRowOffset(logic->rows(), QStringLiteral("c70"));
        QVERIFY(offset);
        const QRect row(0, int(*offset), rows->width(), CatalogueRow::rowHeight);
        const QRegion rowPaint = rowsPainted.take();
        // Of the row, the figures that changed (the count's last digits, the time when the minute
        // turned): the title stays as it was, and the row reads as it would painted whole.
        QVERIFY(!rowPaint.isEmpty());
        QCOMPARE(rowPaint - CatalogueRowParts::chapterFiguresRect(row), QRegion());
        const QPoint at = rows->mapTo(rows->window(), row.topLeft());
        const QImage onScreen =
            rows->screen()
                ->grabWindow(rows->window()->winId(), at.x(), at.y(), row.width(), row.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen, rows->grab(row).toImage().convertToFormat(QImage::Format_RGB32));
        const QRegion menuPaint = menuPainted.take();
        QCOMPARE(menuPaint - QRect(rows->mapTo(menu, row.topLeft()), row.size()), QRegion());
    }

    // A save's new count in the catalogue is painted together with the status bar's next
    // repaint (here after the next key), never in a paint of the window of its own.
    void savedRowIsPaintedWithTheStatusBar() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* menu = fixture.page()->findChild<BookMenuWidget*>();
        QWidget* rows = menu->findChild<QScrollArea*>()->widget();
        auto* bar = fixture.page()->findChild<EditorBottomBarWidget*>();
        QWidget* figures = nullptr;
        for (QWidget* label : bar->findChildren<QWidget*>())
            if (label->accessibleName().contains(QStringLiteral("本章字数")))
                figures = label;
        QVERIFY(figures);
        auto* field = fixture.page()->findChild<EditorBodyWidget*>()->contentField();
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QVERIFY(paintsSettled(bar));
        // Each paint of the window, and in which of them the rows and the figures were painted.
        struct Passes : QObject {
            QObject* rows = nullptr;
            QObject* figures = nullptr;
            int pass = 0;
            QList<int> rowPasses;
            QList<int> figurePasses;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::UpdateRequest)
                    ++pass;
                else if (event->type() == QEvent::Paint && watched == rows)
                    rowPasses << pass;
                else if (event->type() == QEvent::Paint && watched == figures)
                    figurePasses << pass;
                return false;
            }
        } passes;
        passes.rows = rows;
        passes.figures = figures;
        for (QObject* watched : {static_cast<QObject*>(fixture.window()), passes.rows, passes.figures})
            watched->installEventFilter(&passes);
        const ChapterPtr listed =
            fixture.editor()->book().getChapterEntity(fixture.leftPane()->chapter()->id);
        QVERIFY(listed);
        const qint64 before = listed->wordCount;
        typeCharacter(field, QStringLiteral("字"));
        QTRY_VERIFY(listed->wordCount != before); // saved
        typeCharacter(field, QStringLiteral("字"));
        QTRY_VERIFY(!passes.rowPasses.isEmpty());
        QVERIFY(paintsSettled(bar));
        for (int pass : std::as_const(passes.rowPasses))
            QVERIFY2(passes.figurePasses.contains(pass), qPrintable(QStringLiteral("pass %1").arg(pass)));
    }

    // A key typed on a page of one plain colour is painted by the text field and the status
    // bar's figures alone: they paint their grounds themselves, as the catalogue's rows do, and
    // the background and the page under them are not painted again. Over a picture the field stays
    // transparent, so that the picture shows through.
    void keyRepaintsStayInTheField_data() {
        QTest::addColumn<int>("bgType");
        QTest::addColumn<int>("bgIndex");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("plain") << 0 << 0 << false << true;
        QTest::newRow("green page") << 0 << 5 << false << true;
        QTest::newRow("dark") << 0 << 0 << true << true;
        QTest::newRow("picture") << 1 << 2 << false << false;
    }
    void keyRepaintsStayInTheField() {
        QFETCH(int, bgType);
        QFETCH(int, bgIndex);
        QFETCH(bool, dark);
        QFETCH(bool, opaque);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
        config->setBgType(bgType);
        config->setBgIndex(bgIndex);
        // A switch applies the theme's font and palette to the whole program: the tests after
        // this one get the ones they had.
        const QFont font = QGuiApplication::font();
        const QPalette palette = QGuiApplication::palette();
        if (dark != ThemeUtil::isDarkMode())
            awaitTask(ThemeUtil::switchThemeMode());
        const auto restore = qScopeGuard([config, font, palette] {
            config->setBgType(0);
            config->setBgIndex(0);
            if (ThemeUtil::isDarkMode())
                awaitTask(ThemeUtil::switchThemeMode());
            QGuiApplication::setFont(font);
            QGuiApplication::setPalette(palette);
        });
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        QWidget* elsewhere = fixture.page()->findChild<EditorTopBarWidget*>();
        // The catalogue's rows, repainted by each save while the author types, paint the
        // sidebar's ground themselves too: the same pixels the sidebar and the page give through
        // them.
        auto* rows = static_cast<CatalogueRowsView*>(
            fixture.page()->findChild<BookMenuWidget*>()->findChild<QScrollArea*>()->widget());
        QCOMPARE(rows->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
        const auto rowsOnScreen = [rows, elsewhere] {
            rows->update();
            paintsSettled(elsewhere);
            const QRect seen = rows->visibleRegion().boundingRect();
            const QPoint at = rows->mapTo(rows->window(), seen.topLeft());
            return rows->screen()
                ->grabWindow(rows->window()->winId(), at.x(), at.y(), seen.width(), seen.height())
                .toImage();
        };
        const QImage ownGround = rowsOnScreen();
        QVERIFY(!ownGround.isNull());
        rows->setGround(std::nullopt);
        QCOMPARE(ownGround, rowsOnScreen());
        Q_EMIT config->changed({});
        QCOMPARE(rows->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
        QCOMPARE(field->ground().has_value(), opaque);
        if (!opaque)
            return;
        QCOMPARE(*field->ground(), config->currentBackground().color);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        // (The paints are marked done by one asked of the toolbar, away from both. The first
        // keys let the bars take up the theme switched above: its font reaches the status line
        // after the switch, and the clock is measured again at the next refresh.)
        auto* bar = fixture.page()->findChild<EditorBottomBarWidget*>();
        typeCharacter(field, QStringLiteral("字"));
        QVERIFY(paintsSettled(elsewhere));
        typeCharacter(field, QStringLiteral("字"));
        QVERIFY(paintsSettled(elsewhere));
        auto* background = fixture.page()->findChild<EditorBackgroundWidget*>();
        PaintedRegions backgroundPainted(background);
        PaintedRegions fieldPainted(field->viewport());
        const QString figures = bar->shownFiguresText();
        typeCharacter(field, QStringLiteral("字"));
        QTRY_VERIFY(!fieldPainted.painted().isEmpty());
        QVERIFY(paintsSettled(elsewhere));
        QVERIFY(bar->shownFiguresText() != figures);
        const QRect fieldArea(field->viewport()->mapTo(background, QPoint(0, 0)), field->viewport()->size());
        // Nor under the status bar, whose count the key changed: the figures paint the band's
        // colour themselves.
        const QRect barArea(bar->mapTo(background, QPoint(0, 0)), bar->size());
        const QRegion backgroundPaint = backgroundPainted.take();
        QCOMPARE(backgroundPaint & fieldArea, QRegion());
        QCOMPARE(backgroundPaint & barArea, QRegion());
    }

    // A step of the page's scroll (each frame of the caret-follow animation, a wheel notch) on a
    // page of one plain colour moves what is painted and paints only the strip it uncovers and the
    // sensitive-word badge, which keeps its place over the page's lower right corner and shows its
    // count; the page under the badge is not painted whole again.
    void scrollStepPaintsOnlyTheUncoveredStrip_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("up a line") << -30;
        QTest::newRow("down a line") << 30;
        QTest::newRow("down a pixel") << 1;
    }
    void scrollStepPaintsOnlyTheUncoveredStrip() {
        QFETCH(int, step);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        const auto highlighted = highlightOwnWord(QStringLiteral("坏词"));
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        QScrollBar* bar = showFocused(fixture, numberedLines(300) + QStringLiteral("　　坏词"));
        QVERIFY(bar);
        fixture.leftPane()->detectAllSensitive();
        auto* badge = body->findChild<EditorSensitiveWidget*>();
        QTRY_COMPARE(badge->count(), 1);
        QVERIFY(body->contentField()->ground().has_value());
        QScrollArea* scroll = body->scrollArea();
        QWidget* page = scroll->widget();
        // Where the badge shows: 15 px from the right and 10 px from the bottom of the page area.
        const auto badgeInView = [body, badge] {
            return QRect(badge->mapTo(body, QPoint(0, 0)), badge->size());
        };
        const auto badgePlace = [scroll, badge] {
            const QRect area = scroll->geometry();
            return QRect(
                QPoint(area.right() - 15 - badge->width() + 1, area.bottom() - 10 - badge->height() + 1),
                badge->size());
        };
        QTRY_COMPARE(badge->size(), badge->sizeHint());
        bar->setValue(bar->maximum() / 2);
        QWidget* elsewhere = fixture.page()->findChild<EditorBottomBarWidget*>();
        QVERIFY(paintsSettled(elsewhere));
        QCOMPARE(badgeInView(), badgePlace());
        PaintedRegions pagePainted(page);
        PaintedRegions badgePainted(badge);

        const auto badgeOnPage = [page, badge] {
            return QRect(page->mapFromGlobal(badge->mapToGlobal(QPoint(0, 0))), badge->size());
        };
        const QRect badgeBefore = badgeOnPage();
        bar->setValue(bar->value() + step);
        QVERIFY(paintsSettled(elsewhere));
        const int top = bar->value();
        const int height = scroll->viewport()->height();
        const QRect uncovered = step > 0 ? QRect(0, top + height - step, page->width(), step)
                                         : QRect(0, top, page->width(), -step);
        const QRect badgeAfter = badgeOnPage();
        const QRegion painted = pagePainted.take();
        QVERIFY(!painted.isEmpty());
        QCOMPARE(painted - uncovered - badgeBefore - badgeAfter, QRegion());
        // The badge stays where it was over the page and is painted there with its count.
        QCOMPARE(badgeInView(), badgePlace());
        QVERIFY(badge->isVisible());
        QVERIFY(!badgePainted.take().isEmpty());
        QCOMPARE(badge->visibleRegion(), QRegion(badge->rect()));
    }

    // A key that starts a new line at the bottom of the page grows the page by that line and
    // moves it up: the field paints its last paragraph and the line the page uncovers, the page
    // the margins beside them; neither paints the text above again.
    void newLineAtTheBottomPaintsOnlyTheLastParagraph() {
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* body = fixture.page()->findChild<EditorBodyWidget*>();
        EditorContentField* field = body->contentField();
        QScrollBar* bar = showFocused(fixture, numberedLines(300) + QStringLiteral("　　末"));
        QVERIFY(bar);
        QVERIFY(field->ground().has_value());
        field->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
        QWidget* page = body->scrollArea()->widget();
        QWidget* elsewhere = fixture.page()->findChild<EditorBottomBarWidget*>();
        const QTextLayout* last = field->document()->lastBlock().layout();
        for (int key = 0; key < 200 && last->lineCount() == 1; ++key) {
            QVERIFY(paintsSettled(elsewhere));
            PaintedRegions fieldPainted(field->viewport());
            PaintedRegions pagePainted(page);
            const int value = bar->value();
            typeCharacter(field, QStringLiteral("字"));
            QVERIFY(paintsSettled(elsewhere));
            if (last->lineCount() == 1)
                continue;
            QVERIFY(caretOnScreen(field));
            QVERIFY(bar->value() > value);
            // From the top of the last paragraph down, in the field's and the page's coordinates.
            const int top = int(last->position().y());
            const QRect below(0, top, field->viewport()->width(), field->viewport()->height() - top);
            const QRegion fieldPaint = fieldPainted.take();
            QVERIFY(!fieldPaint.isEmpty());
            QCOMPARE(fieldPaint - below, QRegion());
            const int pageTop = field->viewport()->mapTo(page, QPoint(0, top)).y();
            QCOMPARE(pagePainted.take() - QRect(0, pageTop, page->width(), page->height() - pageTop),
                     QRegion());
        }
        QCOMPARE(last->lineCount(), 2);
    }

    // At the studio's default window size a side panel leaves the status bar too narrow for every
    // figure: the least useful go whole, and the chapter's count stays readable.
    void statusBarKeepsTheChapterCount_data() {
        QTest::addColumn<FeaturePanelType>("panel");
        QTest::addColumn<double>("fee");
        QTest::newRow("全文搜索") << FeaturePanelType::fullSearch << 0.0;
        QTest::newRow("主题") << FeaturePanelType::settingBackground << 0.0;
        QTest::newRow("全文搜索, fee shown") << FeaturePanelType::fullSearch << 12.5;
    }
    void statusBarKeepsTheChapterCount() {
        QFETCH(FeaturePanelType, panel);
        QFETCH(double, fee);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
        config->setFeePer1kWords(fee);
        fixture.window()->resize(1080, 750);
        ControllerRegistry::instance().find<RightSidebarLogic>()->togglePanel(panel);
        auto* bar = fixture.page()->findChild<EditorBottomBarWidget*>();
        QVERIFY(bar);
        const QString count = QStringLiteral("本章字数: %1").arg(fixture.leftPane()->chapter()->wordCount);
        QTRY_VERIFY2(bar->shownFiguresText().contains(count), qPrintable(bar->shownFiguresText()));
        const QString shown = bar->shownFiguresText();
        QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(shown));
        // Whole figures only, in their order on the full line.
        for (const QString& item : shown.split(QStringLiteral(" | ")))
            QVERIFY2(bar->figuresText().contains(item), qPrintable(item));
        QVERIFY(bar->figuresText().size() > shown.size());
        ControllerRegistry::instance().find<RightSidebarLogic>()->togglePanel(panel);
        QTRY_COMPARE(bar->shownFiguresText(), bar->figuresText());
    }

    // In the light theme over a picture or a coloured page, the side panels' quiet texts (the
    // theme panel's section titles, the full-book search's hint) still read: 4.5:1 against the
    // ground they are drawn on, as the window shows them.
    void panelHintsReadOverTheBackground_data() {
        QTest::addColumn<FeaturePanelType>("panel");
        QTest::addColumn<int>("bgType");
        QTest::addColumn<int>("bgIndex");
        QTest::newRow("主题, tan picture") << FeaturePanelType::settingBackground << 1 << 6;
        QTest::newRow("主题, blue picture") << FeaturePanelType::settingBackground << 1 << 2;
        QTest::newRow("主题, green page") << FeaturePanelType::settingBackground << 0 << 5;
        QTest::newRow("全文搜索, tan picture") << FeaturePanelType::fullSearch << 1 << 6;
        QTest::newRow("全文搜索, blue picture") << FeaturePanelType::fullSearch << 1 << 2;
    }
    void panelHintsReadOverTheBackground() {
        QFETCH(FeaturePanelType, panel);
        QFETCH(int, bgType);
        QFETCH(int, bgIndex);
        EditorPageFixture fixture;
        QVERIFY(fixture.open());
        auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
        config->setBgType(bgType);
        config->setBgIndex(bgIndex);
        const auto plainAgain = qScopeGuard([config] {
            config->setBgType(0);
            config->setBgIndex(0);
        });
        ControllerRegistry::instance().find<RightSidebarLogic>()->togglePanel(panel);
        QWidget* window = fixture.window();
        QRect area;
        if (panel == FeaturePanelType::fullSearch) {
            SearchTextField* field = nullptr;
            QTRY_VERIFY((field = window->findChild<SearchTextField*>()) && field->isVisible());
            field->clearFocus();
            QVERIFY(field->text().isEmpty());
            area = QRect(field->mapTo(window, QPoint(0, 0)), field->size()).adjusted(3, 3, -3, -3);
        } else {
            ColorSelectorItem* item = nullptr;
            QTRY_VERIFY((item = window->findChild<ColorSelectorItem*>()) && item->isVisible());
            area = QRect(item->mapTo(window, QPoint(0, 0)), QSize(item->width(), 16));
        }
        const QImage shot = window->grab(area).toImage();
        // The ground is what most of the area shows; the text is what stands out most from it.
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y)];
        QRgb ground = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        double strongest = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            strongest = std::max(strongest, ColorUtil::contrastRatio(QColor(it.key()), QColor(ground)));
        QVERIFY2(strongest >= 4.5, qPrintable(QString::number(strongest)));
    }
};

QUILL_TEST_MAIN(TestBookEditorPage)
#include "tst_book_editor_page.moc"
