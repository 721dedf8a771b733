/*
 * Runs the export dialog on a stored book and real files, with the save dialog replaced by a stub.
 * The book, its volume and three chapters are stored once and the third is then trashed. A test
 * fills in a dialog, shows it on the shared host, works its widgets, chooses the path the stub
 * will answer with and confirms. Confirming only starts the export, so toasts, files and closing
 * are waited for. Host, path and document builder are shared, so init() resets the last two and
 * cleanup() closes leftover dialogs.
 */
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "pages/book/dialogs/export_book_dialog.h"
#include "platform/file_picker.h"
#include "services/book_io/docx_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/themed_label.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>

using quill_test::awaitTask;
using quill_test::dialogButton;
using quill_test::topDialogCard;

namespace {
// Builds an entry of book b1 in memory only. Volume and sort stay unset, so initTestCase() fills
// them in before storing; the dialog tests pass entries without them.
ChapterPtr chapter(const QString& id, const QString& title, const QString& content = {}) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = title;
    c->content = content;
    return c;
}

// Chinese text arrives as an input-method commit.
void commit(QWidget* field, const QString& text) {
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// A file that cannot be opened reads as empty. The expected bytes are never empty, so a missing
// file still fails the comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestExportBookDialog : public QObject {
    Q_OBJECT

    QTemporaryDir out;
    // Opened once for the whole run, so a dialog left open by one test would be found by the next
    // unless cleanup() closes it.
    std::unique_ptr<OverlayHost> host;
    // What the save dialog was offered; the path it answers with (none: cancelled).
    QStringList suggestions;
    std::optional<QString> answer;

    BookEntity book(const QString& name) {
        BookEntity b;
        b.id = QStringLiteral("b1");
        b.name = name;
        return b;
    }

    DialogCard* card() { return topDialogCard(*host); }
    // Finds a choice by its object name and gives null when no card is open or the choice was not
    // built. One test relies on that null to show that the format row is absent, not merely
    // hidden.
    MouseHover* option(const QString& text) {
        return card() ? card()->findChild<MouseHover*>(QStringLiteral("exportOption:") + text) : nullptr;
    }
    QLineEdit* field() {
        return card() ? card()->findChild<QLineEdit*>(QStringLiteral("exportFileName")) : nullptr;
    }
    // The click returns before the export has finished, so callers wait for its effects. A missing
    // button is recorded as a failure, but QVERIFY leaves only this helper and the calling test
    // runs on.
    void confirm() {
        DialogButton* ok = dialogButton(card(), QStringLiteral("确定"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("export-dialog"));
        QVERIFY(host);
        BookEntity b = book(QStringLiteral("山海"));
        b.recentChapterId = QStringLiteral("c1");
        awaitTask(TBBook().createBook(b));
        VolumeEntity v;
        v.id = QStringLiteral("v1");
        v.bookId = QStringLiteral("b1");
        v.title = QStringLiteral("第一卷");
        v.sort = 1;
        awaitTask(TBVolume().createVolume(v));
        int sort = 0;
        // The first text carries an empty line, two full-width spaces, a trailing space and a
        // final newline, so any trimming or reformatting on export would change the compared
        // bytes.
        for (auto [id, volume, title, content] :
             {std::tuple{"c1", "v1", "第1章", "第一行\n\n\u3000\u3000第二行 \n"},
              std::tuple{"c2", "v1", "第2章", "乙"}, std::tuple{"gone", "v1", "已删", "不该出现"}}) {
            ChapterPtr c =
                chapter(QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(content));
            c->volumeId = QString::fromUtf8(volume);
            c->sort = ++sort;
            awaitTask(TBChapter().createChapter(*c));
        }
        // The chapter is stored and then trashed, so its row exists but must stay out of a
        // whole-book export.
        awaitTask(TBChapter().softDeleteChapter(QStringLiteral("gone")));
        // Installed once for all tests. The stub reads the answer when it is called, so a test may
        // set the path after showing the dialog, as long as it does so before confirming.
        FilePicker::setSave([this](QString name) -> QCoro::Task<std::optional<QString>> {
            suggestions << name;
            // A copy: co_return would move the member out.
            std::optional<QString> path = answer;
            co_return path;
        });
    }
    void init() {
        suggestions.clear();
        // No answer means a cancelled save dialog, which is the default until a test sets a path.
        answer.reset();
        // Removes the failing builder that one test installs; otherwise later docx exports would
        // fail too.
        BookExport::setDocxBuilder({});
    }
    void cleanup() {
        // Tests that cancel or fail on purpose leave their dialog open. Each close is awaited
        // before the count is read again.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
    }

    // The title, the preset and the name the save dialog offers follow the mode and the choices.
    void namesFollowModeAndChoices_data() {
        // Modes 0, 1 and 2 are cast to ExportMode: a book, a single chapter, several chapters. The
        // taps are option texts pressed in order, or "type:" followed by text to enter in the name
        // field.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("suggestion");
        const QString name = QStringLiteral("山海");
        QTest::newRow("book, untouched")
            << 0 << name << QStringList{} << "导出书籍" << name << "山海-专用格式.txt";
        // A book's suggested name is built from name, format and extension, here 山海 + -通用格式 +
        // .docx. The chapter rows below have no format part.
        QTest::newRow("book, plain docx")
            << 0 << name << QStringList{"通用格式", "docx"} << "导出书籍" << name << "山海-通用格式.docx";
        QTest::newRow("book, back to marker txt")
            << 0 << name << QStringList{"通用格式", "docx", "专用格式", "txt"} << "导出书籍" << name
            << "山海-专用格式.txt";
        // The field keeps the slash as it is; only the suggested file name has it replaced by an
        // underscore.
        QTest::newRow("book name with a slash") << 0 << "上/下" << QStringList{} << "导出书籍"
                                                << "上/下"
                                                << "上_下-专用格式.txt";
        QTest::newRow("single chapter") << 1 << name << QStringList{} << "导出 1 章"
                                        << "第1章"
                                        << "第1章.txt";
        QTest::newRow("single chapter docx") << 1 << name << QStringList{"docx"} << "导出 1 章"
                                             << "第1章"
                                             << "第1章.docx";
        // Several chapters have no preset name, so one must be typed before the save dialog is
        // reached.
        QTest::newRow("three chapters, typed name") << 2 << name << QStringList{"type:合集"} << "导出 3 章"
                                                    << ""
                                                    << "合集.txt";
    }
    void namesFollowModeAndChoices() {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QStringList, taps);
        QFETCH(QString, title);
        QFETCH(QString, preset);
        QFETCH(QString, suggestion);
        ExportBookDialog dialog;
        dialog.exportMode = ExportMode(mode);
        dialog.exportBook = book(name);
        if (mode == 1)
            dialog.exportChapters = {chapter(QStringLiteral("c1"), QStringLiteral("第1章"))};
        if (mode == 2)
            dialog.exportChapters = {chapter("c1", "第1章"), chapter("c2", "第2章"), chapter("gone", "已删")};
        QVERIFY(dialog.show(*host));
        QTRY_VERIFY(card());
        QCOMPARE(dialog.title(), title);
        QCOMPARE(field()->text(), preset);
        // The format row is there for a book only.
        QCOMPARE(option(QStringLiteral("专用格式")) != nullptr, mode == 0);
        for (const QString& tap : taps) {
            if (tap.startsWith(QLatin1String("type:"))) {
                // The prefix "type:" is 5 characters long, so mid(5) leaves 合集.
                commit(field(), tap.mid(5));
                continue;
            }
            QVERIFY2(option(tap), qPrintable(tap));
            QTest::mouseClick(option(tap), Qt::LeftButton);
        }
        // The expected label is derived from the suggestion, so the extension shown in the dialog
        // and the one offered must agree.
        const bool docx = suggestion.endsWith(QLatin1String(".docx"));
        QCOMPARE(card()->findChild<ThemedLabel*>(QStringLiteral("exportExtension"))->text(),
                 docx ? QStringLiteral(".docx") : QStringLiteral(".txt"));
        RecordingHud hud;
        confirm();
        QTRY_COMPARE(suggestions, QStringList{suggestion});
        // Cancelled save dialog: nothing shown, the dialog stays.
        QTest::qWait(20);
        QCOMPARE(hud.toasts, QStringList());
        QVERIFY(card());
    }

    void emptyNameShowsBothToastsAndStays() {
        ExportBookDialog dialog;
        dialog.exportMode = ExportMode::multiChapter;
        dialog.exportChapters = {chapter("c1", "第1章"), chapter("c2", "第2章")};
        dialog.show(*host);
        QTRY_VERIFY(card());
        RecordingHud hud;
        confirm();
        // The order counts: the specific message comes first, then the general one. The save
        // dialog must not have been asked.
        QTRY_COMPARE(hud.toasts, (QStringList{"文件名不能为空", "发生错误"}));
        QVERIFY(suggestions.isEmpty());
        QVERIFY(card());
    }

    // A preset longer than the limit is shown whole; the first edit keeps its first 20 characters.
    void longPresetIsCutOnlyByAnEdit() {
        const QString longName = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑");
        ExportBookDialog dialog;
        dialog.exportBook = book(longName);
        dialog.show(*host);
        QTRY_VERIFY(card());
        QCOMPARE(field()->text(), longName);
        field()->setFocus();
        // Moves the cursor to the end without selecting, so the x is appended and does not replace
        // selected text. The preset has 22 characters; with x it would be 23, and the cut drops 子丑
        // and the x.
        field()->end(false);
        QTest::keyClicks(field(), QStringLiteral("x"));
        QCOMPARE(field()->text(), longName.left(20));
    }

    // The stored texts reach the file as they are: UTF-8 without a byte-order mark, "\n" kept; a
    // single chapter without its title, a list with each title line, contents read from the store.
    void txtBytesAreExact_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("single chapter") << 1 << QByteArray("第一行\n\n\xe3\x80\x80\xe3\x80\x80第二行 \n");
        // Each chapter is its title, a newline, its text and a newline. The first text already
        // ends in a newline, so an empty line follows it; 乙 has none, so the file ends with a
        // single one.
        QTest::newRow("chapter list") << 2
                                      << QByteArray("第1章\n第一行\n\n\xe3\x80\x80\xe3\x80\x80第二行 \n\n"
                                                    "第2章\n乙\n");
        // Mode 3 exists only in this test: a whole book in the 通用格式. The author line stays empty
        // because the stored book has no author, and each title line also names the volume.
        QTest::newRow("plain book, trashed chapter left out")
            << 3
            << QByteArray("《山海》\n作者：\n\n第1章 | 第一卷\n第一行\n\n\xe3\x80\x80\xe3\x80\x80第二行 \n\n"
                          "第2章 | 第一卷\n乙\n");
    }
    void txtBytesAreExact() {
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        ExportBookDialog dialog;
        // The caller's entries hold stale texts: the file takes the stored ones.
        QList<ChapterPtr> entries{chapter("c1", "第1章", "旧"), chapter("c2", "第2章", "旧")};
        if (mode == 1)
            entries.removeLast();
        // Value 3 has no ExportMode of its own, so it is mapped to book before the cast.
        dialog.exportMode = mode == 3 ? ExportMode::book : ExportMode(mode);
        dialog.exportBook = book(QStringLiteral("山海"));
        if (mode != 3)
            dialog.exportChapters = entries;
        dialog.show(*host);
        QTRY_VERIFY(card());
        // The list has no preset name and would be refused without this.
        if (mode == 2)
            commit(field(), QStringLiteral("合集"));
        if (mode == 3)
            QTest::mouseClick(option(QStringLiteral("通用格式")), Qt::LeftButton);
        const QString path = out.filePath(QStringLiteral("txt-%1.txt").arg(mode));
        QFile::remove(path);
        answer = path;
        RecordingHud hud;
        confirm();
        QTRY_COMPARE(hud.toasts, QStringList{"保存成功"});
        // The success toast comes before the card is gone, so closing is waited for separately.
        QTRY_VERIFY(!card());
        const QByteArray bytes = readAll(path);
        QCOMPARE(bytes, expected);
        QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
        // The dialog shares these chapter objects with the caller. Loading the stored text must
        // not overwrite their content.
        QCOMPARE(entries.first()->content, QStringLiteral("旧"));
    }

    void docxHoldsTheText() {
        ExportBookDialog dialog;
        dialog.exportMode = ExportMode::singleChapter;
        dialog.exportChapters = {chapter("c2", "第2章")};
        dialog.show(*host);
        QTRY_VERIFY(card());
        QTest::mouseClick(option(QStringLiteral("docx")), Qt::LeftButton);
        answer = out.filePath(QStringLiteral("one.docx"));
        RecordingHud hud;
        confirm();
        QTRY_COMPARE(hud.toasts, QStringList{"保存成功"});
        // Building the document shows one loading layer, which must be gone again once the result
        // is announced.
        QCOMPARE(hud.loadingTexts, QStringList{"加载中"});
        QVERIFY(!hud.loading);
        // The entry was passed without text, so 乙 can only come from the store. The extracted text
        // has a newline after the paragraph.
        QCOMPARE(DocxUtil::extractText(*answer), QStringLiteral("乙\n"));
    }

    // A document that cannot be built: "保存失败", the dialog closes, no file, no loading layer.
    void docxFailureSavesNothing() {
        // Stands in for the real builder and reports failure with an empty optional, so the export
        // has no bytes to write even though a path was chosen.
        BookExport::setDocxBuilder(
            [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
        ExportBookDialog dialog;
        dialog.exportBook = book(QStringLiteral("山海"));
        dialog.show(*host);
        QTRY_VERIFY(card());
        QTest::mouseClick(option(QStringLiteral("docx")), Qt::LeftButton);
        answer = out.filePath(QStringLiteral("broken.docx"));
        RecordingHud hud;
        confirm();
        QTRY_COMPARE(hud.toasts, QStringList{"保存失败"});
        QCOMPARE(hud.loadingTexts.size(), 1);
        QVERIFY(!hud.loading);
        // Here the dialog closes after the failure, unlike a failed write, where it stays open.
        QTRY_VERIFY(!card());
        QVERIFY(!QFile::exists(*answer));
    }

    // A place that cannot be written: "保存失败" and never "保存成功"; no loading layer stays, the
    // dialog stays for another try, and a second try elsewhere works.
    void writeFailureIsReported_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("txt") << "txt";
        QTest::newRow("docx") << "docx";
    }
    void writeFailureIsReported() {
        QFETCH(QString, type);
        // An ordinary file is used as if it were a folder. No path below it can be opened, which
        // fails whatever the permissions of the user running the test.
        QFile blocker(out.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ExportBookDialog dialog;
        dialog.exportMode = ExportMode::singleChapter;
        dialog.exportChapters = {chapter("c2", "第2章")};
        dialog.show(*host);
        QTRY_VERIFY(card());
        QTest::mouseClick(option(type), Qt::LeftButton);
        answer = blocker.fileName() + QStringLiteral("/out.") + type;
        RecordingHud hud;
        confirm();
        QTRY_COMPARE(hud.toasts, QStringList{"保存失败"});
        QVERIFY(!hud.loading);
        QVERIFY(card());
        // The same open dialog asks for a path again on the second confirm and gets this one. The
        // recorder keeps its earlier entry, so both toasts are expected in order.
        answer = out.filePath(QStringLiteral("retry.") + type);
        confirm();
        QTRY_COMPARE(hud.toasts, (QStringList{"保存失败", "保存成功"}));
        QVERIFY(QFile::exists(*answer));
    }
};

QUILL_TEST_MAIN(TestExportBookDialog)
#include "tst_export_book_dialog.moc"
