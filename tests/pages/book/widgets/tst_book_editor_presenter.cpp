/*
 * Checks the widgets a presenter builds and follows one chapter as it is moved into a volume,
 * against a store opened in a temporary directory. A subclass of the presenter keeps the
 * question's callback instead of opening a dialog, so the test itself gives the answer. The
 * controller registry is shared by the whole process: it gets a config controller before a test
 * runs and is emptied afterwards. The batch test writes its book first, then works through the
 * view and reads the result back from the store.
 */
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/book_batch_edit_widget.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/settings/editor_setting_widget.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// The editor's own presenter, except that the move-target question is recorded and the theme
// rows are a stand-in: what it builds is checked without opening dialogs.
class MoveRecordingPresenter : public BookEditorPresenter {
public:
    QStringList asked;
    // Empty until a question is asked, then holds the callback of the latest one; nothing moves
    // until the test calls it with a volume id.
    std::function<void(QString)> answer;

    using BookEditorPresenter::BookEditorPresenter;
    // The unnamed third callback is never run: a test can answer with a volume or leave the
    // question open.
    void pickMoveTarget(QString bookId, std::function<void(QString volumeId)> chosen,
                        std::function<void()>) override {
        asked << bookId;
        answer = std::move(chosen);
    }
    QWidget* createThemeList(EditorConfigLogic*, QWidget* parent) override {
        auto* rows = new QWidget(parent);
        // sidebarPanels() recognises the list by this name, so it must match the "theme" row of
        // its data.
        rows->setObjectName(QStringLiteral("themeRows"));
        return rows;
    }
};
} // namespace

class TestBookEditorPresenter : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    // Shared by the test functions, and `asked` is never cleared: the one-entry comparison in the
    // batch test needs that no earlier function has asked.
    MoveRecordingPresenter presenter;

private Q_SLOTS:
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    void cleanup() {
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each sidebar panel gets its view, built with the session's controllers; the theme panel's
    // rows come from the presenter's own builder.
    void sidebarPanels_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("rows");
        QTest::newRow("full search") << int(FeaturePanelType::fullSearch) << "BookFullSearchWidget"
                                     << "";
        QTest::newRow("proofreading") << int(FeaturePanelType::smartCorrection) << "TextSmartCorrectionWidget"
                                      << "";
        // The rows column is compared for EditorSettingWidget panels alone; the other data rows
        // leave it empty.
        QTest::newRow("layout") << int(FeaturePanelType::settingFormat) << "EditorSettingWidget"
                                << "EditorLayoutSettingList";
        QTest::newRow("theme") << int(FeaturePanelType::settingBackground) << "EditorSettingWidget"
                               << "themeRows";
        // An empty view name stands for a null panel, since a class name is never empty.
        QTest::newRow("none") << int(FeaturePanelType::none) << ""
                              << "";
    }
    void sidebarPanels() {
        QFETCH(int, type);
        QFETCH(QString, view);
        QFETCH(QString, rows);
        EditorSession session(BookEntity{}, &presenter);
        presenter.setSession(&session);
        // Locals are destroyed in reverse order: the panel goes first, then the presenter lets go
        // of the session, then the session ends. The guard also covers the early return of a
        // failed check.
        const auto detach = qScopeGuard([this] { presenter.setSession(nullptr); });
        std::unique_ptr<QWidget> panel(presenter.createSidebarPanel(FeaturePanelType(type)));
        QCOMPARE(panel ? QString::fromLatin1(panel->metaObject()->className()) : QString(), view);
        if (auto* settings = qobject_cast<EditorSettingWidget*>(panel.get())) {
            QWidget* list = settings->list();
            QVERIFY(list);
            // A list with an object name is compared by it, otherwise by its class; the theme rows
            // are a plain QWidget, whose class name would tell nothing.
            QCOMPARE(list->objectName().isEmpty() ? QString::fromLatin1(list->metaObject()->className())
                                                  : list->objectName(),
                     rows);
        }
    }

    // The batch view asks the presenter for the target volume with the book's id, and moves the
    // selection into the volume it answers.
    void batchViewAsksForTheMoveTarget() {
        BookEntity book;
        book.id = QStringLiteral("mb");
        book.name = QStringLiteral("mb");
        awaitTask(TBBook().createBook(book));
        VolumeEntity volume;
        volume.id = QStringLiteral("mb-V");
        volume.bookId = QStringLiteral("mb");
        volume.title = QStringLiteral("卷");
        volume.sort = 1;
        awaitTask(TBVolume().createVolume(volume));
        // No volumeId is set, so the chapter starts loose and the final check can see the move.
        ChapterEntity chapter;
        chapter.id = QStringLiteral("mb-c");
        chapter.bookId = QStringLiteral("mb");
        chapter.title = QStringLiteral("章");
        chapter.content = QStringLiteral("正文");
        chapter.sort = 1;
        awaitTask(TBChapter().createChapter(chapter));

        std::unique_ptr<QWidget> view(presenter.createBatchEditView(QStringLiteral("mb"), {}, nullptr));
        auto* batch = qobject_cast<BookBatchEditWidget*>(view.get());
        QVERIFY(batch);
        batch->resize(300, 600);
        batch->show();
        // The book arrives after show(); a click before that would find no rows.
        QTRY_VERIFY(batch->book());
        // The volume's row, then the loose chapter's.
        QTest::mouseClick(batch->findChild<QWidget*>(QStringLiteral("batchRows")), Qt::LeftButton, {},
                          QPoint(60, BookBatchEditWidget::rowHeight + 25));
        QCOMPARE(batch->selectedChapters().size(), 1);
        batch->moveToVolume();
        QCOMPARE(presenter.asked, QStringList{QStringLiteral("mb")});
        // Calling an empty std::function throws, so a question that was never asked has to stop
        // the test here.
        QVERIFY(presenter.answer);
        // The spy exists before the answer is given, so a reload signalled during the call is
        // counted too.
        QSignalSpy reads(batch, &BookBatchEditWidget::reloaded);
        presenter.answer(QStringLiteral("mb-V"));
        QTRY_COMPARE(reads.count(), 1);
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("mb-c")))->volumeId,
                 QStringLiteral("mb-V"));
    }
};

QUILL_TEST_MAIN(TestBookEditorPresenter)
#include "tst_book_editor_presenter.moc"
