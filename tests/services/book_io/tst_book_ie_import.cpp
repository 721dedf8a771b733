/*
 * Writes small files into a temporary directory, imports them through BookIEUtil and compares what
 * the database, the toasts and the loading texts hold afterwards. The expected tree comes from one
 * fixture book, which is exported to marker text or docx and must come back with the same shape.
 * The tests share one database, so init() empties four tables before each test function and data
 * row. Database calls and imports are coroutines, and awaitTask runs them to their end before the
 * next check.
 */
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using quill_test::awaitTask;

// Importing files into the writing database: decoding, the choice of reader, and the one
// transaction that stores the book.
class TestBookIEImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Gives the path of the written file, or an empty string if it could not be opened or was
    // written short. WriteOnly truncates, so a name used again, as in the decoding rows, holds
    // just the latest bytes.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // The argument is pasted in after FROM, so a caller can add a condition to the table name, as
    // in "book WHERE dirty = 1".
    static qint64 count(const QString& from) {
        return TBBase::firstInt(awaitTask(TBBase().rawQuery(QStringLiteral("SELECT COUNT(*) FROM ") + from)));
    }

    // Lists the books, takes the first one with this name and loads it again by id with its
    // chapter texts. The result is null when no name matches, so callers check it before they read
    // any field.
    static BookPtr storedBook(const QString& name) {
        for (const BookPtr& book : awaitTask(TBBook().findBookList())) {
            if (book->name == name)
                return awaitTask(TBBook().findBook(book->id, true, {.containsContent = true}));
        }
        return nullptr;
    }

    // Sets neither sort nor wordCount. The numbers that fixtureShape() expects for them must
    // therefore come from the import, not from the fixture.
    static ChapterPtr chapter(const QString& title, const QString& content, qint64 type = 0) {
        auto c = std::make_shared<ChapterEntity>();
        c->title = title;
        c->content = content;
        c->type = type;
        return c;
    }

    // Has one of each place where a chapter can live: the outline, a volume and the book itself.
    // With two chapters in the volume that makes four chapters in all, the number of book_chapter
    // rows the import test counts.
    static BookEntity fixtureBook() {
        BookEntity book;
        book.name = QStringLiteral("书");
        book.author = QStringLiteral("我");
        book.tag = QStringLiteral("简");
        book.quickInput = QStringLiteral("甲;乙");
        book.outlineList << chapter(QStringLiteral("人物"), QStringLiteral("张三\n李四"), 5);
        auto volume = std::make_shared<VolumeEntity>();
        volume->title = QStringLiteral("第一卷");
        // The indent, the inner space and the final line break are there on purpose: the import
        // keeps the first two, drops the last and counts none of them as words.
        volume->chapterList << chapter(QStringLiteral("第一章"), QStringLiteral("\u3000\u3000正文 一句\n"))
                            << chapter(QStringLiteral("第二章"), QString());
        book.volumeList << volume;
        book.chapterList << chapter(QStringLiteral("番外"), QStringLiteral("x"));
        return book;
    }

    // Flattens the tree into one line per entry, so a single QCOMPARE covers titles, order, sort,
    // word counts and text. O is an outline entry, V a volume, C a chapter inside the volume above
    // it and L a chapter outside any volume. The type is printed for outline entries alone.
    static QStringList shape(const BookEntity& book) {
        QStringList out;
        for (const ChapterPtr& o : book.outlineList)
            out << QStringLiteral("O:%1/%2/%3/%4=%5")
                       .arg(o->title)
                       .arg(o->type)
                       .arg(o->sort)
                       .arg(o->wordCount)
                       .arg(o->content);
        for (const VolumePtr& v : book.volumeList) {
            out << QStringLiteral("V:%1/%2").arg(v->title).arg(v->sort);
            for (const ChapterPtr& c : v->chapterList)
                out << QStringLiteral("C:%1/%2/%3=%4")
                           .arg(c->title)
                           .arg(c->sort)
                           .arg(c->wordCount)
                           .arg(c->content);
        }
        for (const ChapterPtr& c : book.chapterList)
            out << QStringLiteral("L:%1/%2/%3=%4")
                       .arg(c->title)
                       .arg(c->sort)
                       .arg(c->wordCount)
                       .arg(c->content);
        return out;
    }

    // What the fixture must look like once stored. Sort starts at 1 again in each list, so 番外 has
    // 1 although two volume chapters come before it. The first chapter counts 4 words for 正文一句,
    // without its three blanks, while the outline entry keeps a count of 0 despite its four
    // characters.
    static const QStringList& fixtureShape() {
        static const QStringList expected{"O:人物/5/1/0=张三\n李四", "V:第一卷/1",
                                          "C:第一章/1/4=\u3000\u3000正文 一句",
                                          "C:第二章/2/0=", "L:番外/1/1=x"};
        return expected;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Qt Test calls this before each test function and each data row. Without it the checks for
    // zero rows, and for sort 1 on an empty shelf, would see books from earlier tests.
    void init() {
        for (const char* table : {"book", "book_group", "book_volume", "book_chapter"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    }

    void textFileDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << QByteArray("第一章\n正文") << QStringLiteral("第一章\n正文");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF###") << QStringLiteral("###");
        // 第 = B5 DA, 章 = D5 C2, 一 = D2 BB in GBK.
        QTest::newRow("GBK") << QByteArray("\xB5\xDA\xD2\xBB\xD5\xC2\r\nabc")
                             << QStringLiteral("第一章\r\nabc");
        // FF FE marks UTF-16 at the start of a file alone; here it follows "ok", and the bytes fit
        // neither UTF-8 nor GBK.
        QTest::newRow("neither") << QByteArray("ok\xFF\xFE\xB5") << QString();
        // Mixes Chinese and ASCII so that zero bytes fall on both sides of the pairs. In
        // little-endian order the line break and abc give four zeros in second place, while 一
        // (4E00) gives one in first place; big-endian order mirrors this.
        const QString utf16Text = QStringLiteral("第一章\nabc");
        // An encoder made without the WriteBom flag emits no byte order mark, so the rows that
        // need one put it in front by hand.
        QStringEncoder toLe(QStringEncoder::Utf16LE);
        QStringEncoder toBe(QStringEncoder::Utf16BE);
        const QByteArray le = toLe(utf16Text);
        const QByteArray be = toBe(utf16Text);
        QTest::newRow("UTF-16LE without BOM") << le << utf16Text;
        QTest::newRow("UTF-16BE without BOM") << be << utf16Text;
        QTest::newRow("UTF-16LE with BOM") << QByteArray("\xFF\xFE") + le << utf16Text;
        QTest::newRow("UTF-16BE with BOM") << QByteArray("\xFE\xFF") + be << utf16Text;
        // The explicit length keeps the zero byte, which the constructor would otherwise take as
        // the end of the text. Three bytes cannot be whole UTF-16 units.
        QTest::newRow("zero bytes, odd length") << QByteArray("ab\0", 3) << QString();
        // Five characters of three bytes each plus the zero make 16. The length is even and a zero
        // is present, yet the bytes must be read as UTF-8, with the zero kept as a character.
        QTest::newRow("UTF-8 with a stray zero byte")
            << QByteArray("第一章正文\0", 16) << QStringLiteral("第一章正文") + QChar(0);
        // Read as little-endian, this is the letter a followed by D800, the first half of a
        // surrogate pair with no second half.
        QTest::newRow("lone surrogate") << QByteArray("a\0\x00\xD8", 4) << QString();
        // 第 is complete, but D5 is just the first byte of 章. The whole text is refused instead of
        // being returned without its last character.
        QTest::newRow("GBK cut short") << QByteArray("\xB5\xDA\xD5") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void textFileDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        LogCapture log;
        // An empty file, an undecodable one and a missing one all compare equal to an empty string
        // here. The import test below is where an empty and an undecodable file are told apart, by
        // their toasts.
        QCOMPARE(BookIEUtil::readFileData(write(QStringLiteral("decode.txt"), bytes)), expected);
        QCOMPARE(BookIEUtil::readFileData(dir_.filePath(QStringLiteral("missing.txt"))), QString());
    }

    // Follows an exported file through the whole import: the toast, the place on the shelf, the
    // book's own fields, the tree and the dirty flags. The trashed book has two effects on the
    // numbers, since it raises the next sort and is itself one of the two dirty book rows.
    void markerFileLandsLastOnTheRootShelf() {
        // The root shelf already ends at sort 7 with a book in the trash.
        GroupEntity group;
        group.id = QStringLiteral("g");
        group.name = QStringLiteral("组");
        group.sort = 3;
        awaitTask(TBGroup().createGroup(group));
        BookEntity trashed;
        trashed.id = QStringLiteral("t");
        trashed.name = QStringLiteral("旧");
        trashed.sort = 7;
        awaitTask(TBBook().createBook(trashed));
        awaitTask(TBBook().softDeleteBook(QStringLiteral("t")));

        RecordingHud hud;
        const QString text = BookIEUtil::generateExportBookContent(fixtureBook(), true);
        // The file name differs from the book's name, so the 《书》 in the toast shows that the name
        // was taken from the text. The byte order mark in front must not hide the first marker.
        const QString path = write(QStringLiteral("导出.v2.txt"), "\xEF\xBB\xBF" + text.toUtf8());
        QVERIFY(awaitTask(BookIEUtil::importBook(path)));
        QCOMPARE(hud.loadingTexts, QStringList{QStringLiteral("加载中")});
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("导入《书》成功")});

        const BookPtr book = storedBook(QStringLiteral("书"));
        QVERIFY(book);
        // One more than the 7 of the trashed book. Were the trash skipped, the highest sort would
        // be the group's 3 and the book would get 4.
        QCOMPARE(book->sort, qint64(8));
        QCOMPARE(book->groupId, QString());
        QCOMPARE(book->author, QStringLiteral("我"));
        QCOMPARE(book->tag, QStringLiteral("简"));
        QCOMPARE(book->quickInput, QStringLiteral("甲;乙"));
        QCOMPARE(shape(*book), fixtureShape());
        // The ids are not known in advance, so the link is checked against the id of the volume
        // that was read back. A chapter outside any volume has an empty volumeId.
        QCOMPARE(book->volumeList[0]->chapterList[0]->volumeId, book->volumeList[0]->id);
        QCOMPARE(book->chapterList[0]->volumeId, QString());
        // Every stored row waits for the next sync.
        QCOMPARE(count("book WHERE dirty = 1"), qint64(2));
        QCOMPARE(count("book_volume WHERE dirty = 1"), qint64(1));
        // Outline entries, volume chapters and loose chapters share this table: 1 + 2 + 1 = 4.
        QCOMPARE(count("book_chapter WHERE dirty = 1"), qint64(4));
        QCOMPARE(count("book_chapter WHERE bookId = '" + book->id + "'"), qint64(4));
    }

    // Covers text without markers. The book is named after the file even though its first line
    // reads 《书》, and that line is not stored as a chapter or as part of one.
    void plainGbkFileIsNamedAfterTheFile() {
        RecordingHud hud;
        // 《书》 / 第一章 / 正文 in GBK; the name comes from the complete base name, uncapped.
        const QString base = QStringLiteral("a.b") + QString(45, u'名');
        const QString path = write(base + QStringLiteral(".txt"),
                                   "\xA1\xB6\xCA\xE9\xA1\xB7\n\xB5\xDA\xD2\xBB\xD5\xC2\n\xD5\xFD\xCE\xC4\n");
        QVERIFY(awaitTask(BookIEUtil::importBook(path)));
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("导入《") + base + QStringLiteral("》成功")});
        const BookPtr book = storedBook(base);
        QVERIFY(book);
        // A single chapter outside any volume, with its final line break removed and two words
        // counted.
        QCOMPARE(shape(*book), QStringList{"L:第一章/1/2=正文"});
        QCOMPARE(book->sort, qint64(1));
    }

    void docxFileComesBackAsTheSameBook() {
        RecordingHud hud;
        // The docx is built from the same marker text as the txt test, so both formats are held to
        // one expected shape. The result is optional and has to be checked before it is
        // dereferenced.
        const std::optional<QByteArray> docx =
            awaitTask(BookIEUtil::archiveToDocx(BookIEUtil::generateExportBookContent(fixtureBook(), true)));
        QVERIFY(docx);
        QVERIFY(awaitTask(BookIEUtil::importBook(write(QStringLiteral("w.docx"), *docx))));
        const BookPtr book = storedBook(QStringLiteral("书"));
        QVERIFY(book);
        QCOMPARE(shape(*book), fixtureShape());
    }

    // A refused file stores nothing and the toast says why.
    void unreadableFilesStoreNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("limit"); // 0: the usual limit
        QTest::addColumn<QString>("toast");
        const QString noChapter = QStringLiteral("文件中没有可导入的章节");
        const QString suffix = QStringLiteral("只能导入 txt 或 docx 文件");
        // The suffix is compared with its case, so TXT is refused although the content would
        // decode. The toast still names the file without its suffix.
        QTest::newRow("capital suffix")
            << "X.TXT" << QByteArray("第一章\n正文") << qint64(0) << "导入《X》失败：" + suffix;
        QTest::newRow("other suffix")
            << "x.md" << QByteArray("第一章\n正文") << qint64(0) << "导入《x》失败：" + suffix;
        QTest::newRow("undecodable") << "bad.txt" << QByteArray("\xFF\xFF") << qint64(0)
                                     << "导入《bad》失败：无法识别文件的编码（支持 UTF-8、UTF-16 和 GBK）";
        // An empty file is reported as having no chapter, not as an unknown encoding, though both
        // decode to an empty string.
        QTest::newRow("empty") << "empty.txt" << QByteArray() << qint64(0)
                               << "导入《empty》失败：" + noChapter;
        // A text without a title line whose only line became the name candidate gives no chapter
        // any text: reporting success would hide that its words were not imported.
        QTest::newRow("one long line")
            << "line.txt" << QByteArray(3000, 'a') << qint64(0) << "导入《line》失败：" + noChapter;
        // The bytes are valid UTF-8 text, but the suffix picks the Word reader and there is no
        // fallback to plain text.
        QTest::newRow("docx that is no zip")
            << "fake.docx" << QByteArray("第一章") << qint64(0) << "导入《fake》失败：不是有效的 Word 文档";
        // 9000 bytes exceed 8 * 1024 = 8192. The toast gives the limit, not the size of the file,
        // and uses KB for a limit this small.
        QTest::newRow("larger than the limit") << "big.txt" << QByteArray(9000, 'a') << qint64(8 * 1024)
                                               << "导入《big》失败：文件大于 8 KB 的上限";
        // One byte over the limit is enough to be refused, and a limit of whole megabytes is
        // printed in MB.
        QTest::newRow("larger than megabytes")
            << "huge.txt" << QByteArray(2 * 1024 * 1024 + 1, 'a') << qint64(2 * 1024 * 1024)
            << "导入《huge》失败：文件大于 2 MB 的上限";
    }
    void unreadableFilesStoreNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, limit);
        QFETCH(QString, toast);
        BookIEUtil::setMaxImportFileSize(limit);
        RecordingHud hud;
        LogCapture log;
        const bool stored = awaitTask(BookIEUtil::importBook(write(name, bytes)));
        // Goes back to the usual limit before the checks, because a failing QVERIFY or QCOMPARE
        // leaves the function at once and would pass the small limit on to later tests.
        BookIEUtil::setMaxImportFileSize(0);
        QVERIFY(!stored);
        QCOMPARE(hud.toasts, QStringList{toast});
        // The loading text appears for refused files too, even when the suffix alone rules them
        // out.
        QCOMPARE(hud.loadingTexts, QStringList{QStringLiteral("加载中")});
        QCOMPARE(count("book"), qint64(0));
    }

    // Makes the database itself refuse the book, after the text has been parsed. That is why the
    // toast names 《书》 and not the file f.
    void failedTransactionStoresNothing() {
        // The volume insert fails half-way through the book.
        awaitTask(TBBase().rawQuery(QStringLiteral("CREATE TRIGGER fail_volume BEFORE INSERT ON book_volume "
                                                   "BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        RecordingHud hud;
        LogCapture log;
        const QString text = BookIEUtil::generateExportBookContent(fixtureBook(), true);
        const bool stored = awaitTask(BookIEUtil::importBook(write(QStringLiteral("f.txt"), text.toUtf8())));
        // Dropped before the checks so that a failing one cannot leave it behind. init() deletes
        // rows but not triggers, and later imports with a volume would then fail as well.
        awaitTask(TBBase().rawQuery(QStringLiteral("DROP TRIGGER fail_volume")));
        QVERIFY(!stored);
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("导入《书》失败：无法写入数据库")});
        // Zero rows in both tables means that nothing stored ahead of the failing volume survived:
        // the book goes in as a whole or not at all.
        QCOMPARE(count("book"), qint64(0));
        QCOMPARE(count("book_chapter"), qint64(0));
    }

    // Replaces the system dialog with a function that returns whatever answer holds. The first
    // call finds it unset, as when the user cancels, and must show neither a loading text nor a
    // toast. The second finds a path and runs the import.
    void fileDialogStartsTheImport() {
        RecordingHud hud;
        QString label;
        QStringList extensions;
        std::optional<QString> answer;
        // The arguments are taken by value so that the coroutine owns them. The captured
        // references point to locals of this test, which are still alive while both calls are
        // awaited.
        FilePicker::setOpen([&](QString l, QStringList e) -> QCoro::Task<std::optional<QString>> {
            label = l;
            extensions = e;
            co_return answer;
        });
        awaitTask(BookIEUtil::showSelectImportBookFileDialog());
        QCOMPARE(label, QStringLiteral("book"));
        QCOMPARE(extensions, (QStringList{"txt", "docx"}));
        QVERIFY(hud.toasts.isEmpty() && hud.loadingTexts.isEmpty());

        answer = write(QStringLiteral("picked.txt"), QByteArray("第1章\n正文"));
        awaitTask(BookIEUtil::showSelectImportBookFileDialog());
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("导入《picked》成功")});
        // Takes the replacement out again, since it refers to locals that end with this function.
        FilePicker::setOpen({});
    }
};

// Q_OBJECT is used in a source file here, so the generated moc code has to be included after the
// class.
QUILL_TEST_MAIN(TestBookIEImport)
#include "tst_book_ie_import.moc"
