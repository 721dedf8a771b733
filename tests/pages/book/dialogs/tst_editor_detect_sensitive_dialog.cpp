/*
 * Drives the sensitive-word dialog with clicks and input events and checks two effects: settings
 * reach the stored configuration, and an open editor pane detects its words again. Each test
 * starts with a new host, a newly registered configuration and a two-word built-in list. show()
 * gives the dialog that configuration and a callback, and the tests act on the content widget it
 * returns. The callback links dialog and pane: one test counts its runs, the other uses it to
 * repeat the detection.
 */
#include "data/local/tb_book.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/editor_detect_sensitive_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/sensitive_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/custom_switch.h"
#include "widget/mouse_hover.h"

#include <QInputMethodEvent>
#include <QLineEdit>

using quill_test::awaitTask;

namespace {
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Text typed through an input method: one committed string.
void commit(QWidget* w, const QString& text) {
    // keyClicks reduces each character to Latin-1, which would lose Chinese text, so the event is
    // built by hand. sendEvent delivers it before returning, so the field can be read right after.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(w, &event);
}
} // namespace

class TestEditorDetectSensitiveDialog : public QObject {
    Q_OBJECT

    ControllerRegistry& registry = ControllerRegistry::instance();
    std::unique_ptr<OverlayHost> host;
    int calls = 0;

    // The dialog object lives only for this call while its content stays with the host. The result
    // is null when nothing was shown or the top content has another type, so callers verify it
    // first.
    EditorDetectSensitiveContent* show(std::function<void()> callback) {
        EditorDetectSensitiveDialog dialog;
        dialog.callback = std::move(callback);
        dialog.config = registry.find<EditorConfigLogic>();
        if (!dialog.show(*host))
            return nullptr;
        return qobject_cast<EditorDetectSensitiveContent*>(host->topDialogContent());
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("tst_sensitive_dialog"));
        QVERIFY(host);
        registry.put(new EditorConfigLogic, {}, true);
        calls = 0;
        // One word per line: 坏词 and 恶. The cache is reset after the reader is replaced, or words
        // read earlier could still be used.
        SensitiveUtil::instance().setReader([] { return QStringLiteral("坏词\n恶"); });
        SensitiveUtil::instance().resetCache();
    }
    void cleanup() {
        registry.reset();
        host.reset();
        // Runs the deletions queued with deleteLater now, so that no widget of this test lives on
        // into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SensitiveUtil::instance().setReader({});
        SensitiveUtil::instance().resetCache();
    }

    // Every change is stored at once (a configuration read afresh from the store sees it) and
    // runs the callback once; the same word twice gives two chips, a badge deletes one entry.
    void changesPersist() {
        auto* content = show([this] { ++calls; });
        QVERIFY(content);
        auto* config = registry.find<EditorConfigLogic>();
        QVERIFY(!config->isSensitiveHighlight());
        QVERIFY(config->isUseLocalSensitive());

        tap(content->highlightSwitch());
        QCOMPARE(calls, 1);
        tap(content->localRow());
        QCOMPARE(calls, 2);
        tap(content->diyRow());
        QCOMPARE(calls, 3);

        commit(content->entry(), QStringLiteral("恶人"));
        QTest::keyClick(content->entry(), Qt::Key_Return);
        QCOMPARE(calls, 4);
        QVERIFY(content->entry()->text().isEmpty());
        commit(content->entry(), QStringLiteral("恶人"));
        QTest::keyClick(content->entry(), Qt::Key_Return);
        commit(content->entry(), QStringLiteral("龙"));
        QTest::keyClick(content->entry(), Qt::Key_Return);
        QCOMPARE(calls, 6);
        QCOMPARE(content->chipTexts(), (QStringList{"恶人", "恶人", "龙"}));
        // Nothing to add from a blank entry.
        QTest::keyClicks(content->entry(), QStringLiteral("  "));
        QTest::keyClick(content->entry(), Qt::Key_Return);
        QCOMPARE(calls, 6);
        content->entry()->clear();

        // Index 1 is the second of the two equal chips, so one 恶人 must remain beside 龙. Deletions
        // still queued are run before the chips are read again.
        tap(content->deleteBadges().at(1));
        QCOMPARE(calls, 7);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(content->chipTexts(), (QStringList{"恶人", "龙"}));

        // The at most 20 characters of a word.
        commit(content->entry(), QString(25, u'字'));
        QCOMPARE(content->entry()->text().size(), EditorDetectSensitiveContent::maxWordLength);

        // The store read again from its file.
        HiveUtil::close();
        // The folder name repeats the one given to openDialogHost in init(), so this reopens the
        // store the dialog wrote to.
        QCOMPARE(HiveUtil::initAt(QDir::tempPath() + QStringLiteral("/tst_sensitive_dialog")),
                 HiveBox::OpenStatus::opened);
        EditorConfigLogic fresh;
        fresh.onInit();
        QVERIFY(fresh.isSensitiveHighlight());
        QVERIFY(!fresh.isUseLocalSensitive());
        QVERIFY(fresh.isUseDiySensitive());
        QCOMPARE(fresh.diySensitiveList(), (QStringList{"恶人", "龙"}));
    }

    // The callback re-detects the pane: switching highlighting off takes every mark away, an own
    // word marks only while its row is ticked.
    void paneFollows() {
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        auto session = std::make_unique<EditorSession>(book);
        QVERIFY(QTest::qWaitFor([&] { return session->bookEditor()->isReady(); }));
        auto* pane = session->pane(QStringLiteral("1"));
        auto chapter = std::make_shared<ChapterEntity>();
        chapter->id = QStringLiteral("c1");
        chapter->bookId = QStringLiteral("b1");
        chapter->title = QStringLiteral("章");
        chapter->content = QStringLiteral("好坏词与龙");
        pane->applyChapter(chapter);
        auto* model = pane->contentController();

        auto* content = show([pane] { pane->detectAllSensitive(); });
        QVERIFY(content);
        tap(content->highlightSwitch());
        // The text 好坏词与龙 holds 坏词 but not 恶, which gives one mark. 龙 adds none until its row is
        // ticked, then there are two; unticking the built-in row leaves 龙 alone.
        QCOMPARE(model->sensitiveAnnotations().size(), 1);
        commit(content->entry(), QStringLiteral("龙"));
        QTest::keyClick(content->entry(), Qt::Key_Return);
        QCOMPARE(model->sensitiveAnnotations().size(), 1);
        tap(content->diyRow());
        QCOMPARE(model->sensitiveAnnotations().size(), 2);
        tap(content->localRow());
        QCOMPARE(model->sensitiveAnnotations().size(), 1);
        tap(content->highlightSwitch());
        QVERIFY(model->sensitiveAnnotations().isEmpty());
        QVERIFY(!model->isEnableSensitive());
        tap(content->highlightSwitch());
        // One mark, not two: the built-in row is still unticked, so only 龙 counts.
        QCOMPARE(model->sensitiveAnnotations().size(), 1);
        // The callback keeps the raw pane pointer obtained from this session, so the dialog must
        // not be tapped from here on.
        session.reset();
    }
};

QUILL_TEST_MAIN(TestEditorDetectSensitiveDialog)
#include "tst_editor_detect_sensitive_dialog.moc"
