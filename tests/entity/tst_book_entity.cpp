#include "entity/book_entity.h"
#include "entity/chapter_json_text.h"
#include "entity/group_entity.h"
#include "entity/history_entity.h"
#include "entity/statistic_entity.h"
#include "entity/trash_entity.h"
#include "support/test_env.h"

#include <limits>

// The writing-data records: their exact JSON forms (the mappers compare rows by JSON text), the
// book tree's lookups, and the chapter's "unchanged" test.
class TestBookEntity : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }
    static Json parse(const QString& text) { return Json::parse(quoted(text).toStdString()); }
    static QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

    static JsonResult roundTrip(const QString& type, const Json& map) {
        if (type == QStringLiteral("book"))
            return BookEntity::fromJson(map).toJson();
        if (type == QStringLiteral("volume"))
            return VolumeEntity::fromJson(map).toJson();
        if (type == QStringLiteral("chapter"))
            return ChapterEntity::fromJson(map).toJson();
        if (type == QStringLiteral("group"))
            return GroupEntity::fromJson(map).toJson();
        if (type == QStringLiteral("history"))
            return HistoryEntity::fromJson(map).toJson();
        if (type == QStringLiteral("statistic"))
            return StatisticEntity::fromJson(map).toJson();
        return TrashEntity::fromJson(map).toJson();
    }

    static ChapterPtr chapter(const QString& id, const QString& title) {
        auto c = std::make_shared<ChapterEntity>();
        c->id = id;
        c->title = title;
        return c;
    }
    static VolumePtr volume(const QString& id, QList<ChapterPtr> chapters) {
        auto v = std::make_shared<VolumeEntity>();
        v->id = id;
        v->chapterList = std::move(chapters);
        return v;
    }

    // Volumes V1 [a, shared#1, vl#vol] and V2 [shared#2, b]; loose chapters [vl#loose, both#loose];
    // outline [o1, both#outline].
    static BookEntity tree() {
        BookEntity book;
        book.id = QStringLiteral("book");
        book.name = QStringLiteral("name");
        book.volumeList = {
            volume(QStringLiteral("V1"), {chapter(QStringLiteral("a"), QStringLiteral("a")),
                                          chapter(QStringLiteral("shared"), QStringLiteral("shared#1")),
                                          chapter(QStringLiteral("vl"), QStringLiteral("vl#vol"))}),
            volume(QStringLiteral("V2"), {chapter(QStringLiteral("shared"), QStringLiteral("shared#2")),
                                          chapter(QStringLiteral("b"), QStringLiteral("b"))})};
        book.chapterList = {chapter(QStringLiteral("vl"), QStringLiteral("vl#loose")),
                            chapter(QStringLiteral("both"), QStringLiteral("both#loose"))};
        book.outlineList = {chapter(QStringLiteral("o1"), QStringLiteral("o1")),
                            chapter(QStringLiteral("both"), QStringLiteral("both#outline"))};
        return book;
    }

private Q_SLOTS:
    // Every record reads its golden row and writes it back byte for byte: the key order, integer
    // kinds and null handling all show in the text.
    void goldenJson_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("golden");
        QTest::newRow("book")
            << "book"
            << "{'id':'b1','userId':9,'groupId':'g1','recentChapterId':'c1','cover':'covers/a.png',"
               "'name':'青简','author':'me','tag':'简介','quickInput':'甲;乙','sort':3,'usn':4,"
               "'dirty':1,'expunged':0,'createdAt':1700000000000,'updatedAt':1700000000001,"
               "'deletedAt':0,'volumeCount':2,'chapterCount':10,'outlineCount':1,"
               "'chapterWordCount':20000,'outlineWordCount':300}";
        QTest::newRow("volume")
            << "volume"
            << "{'id':'v1','userId':9,'bookId':'b1','title':'第一卷','sort':1,'usn':5,'dirty':0,"
               "'expunged':0,'createdAt':1,'updatedAt':2,'deletedAt':0}";
        QTest::newRow("chapter")
            << "chapter"
            << "{'id':'c1','userId':9,'bookId':'b1','volumeId':'v1','title':'第一章',"
               "'content':'正文\\n第二段','wordCount':5,'type':0,'sort':2,'usn':7,'conflict':1,"
               "'dirty':1,'expunged':0,'createdAt':1,'updatedAt':2,'deletedAt':3}";
        QTest::newRow("group")
            << "group"
            << "{'id':'g1','userId':9,'name':'连载','sort':0,'usn':1,'dirty':0,'expunged':1,"
               "'createdAt':1,'updatedAt':2}";
        QTest::newRow("history") << "history"
                                 << "{'id':42,'chapterId':'c1','title':'t','content':'x','wordCount':1,"
                                    "'createdAt':1,'updatedAt':2}";
        QTest::newRow("statistic") << "statistic"
                                   << "{'id':'s1','userId':9,'inputSeconds':60,'inputWordCount':120,'usn':0,"
                                      "'dirty':1,'createdAt':1,'updatedAt':2}";
        QTest::newRow("trash") << "trash"
                               << "{'dataId':'c1','dataType':'3','usn':12}";
        QTest::newRow("trash empty") << "trash"
                                     << "{'dataId':null,'dataType':null,'usn':null}";
    }
    void goldenJson() {
        QFETCH(QString, type);
        QFETCH(QString, golden);
        const JsonResult out = roundTrip(type, parse(golden));
        QVERIFY(out.ok());
        QCOMPARE(dump(out.json), quoted(golden));
    }

    // A plain row (no computed figures, texts where integers belong) reads leniently and is
    // written in full.
    void rowsFromTheDatabase() {
        const BookEntity book = BookEntity::fromJson(parse("{'name':'n','id':'b','sort':'2'}"));
        QCOMPARE(
            dump(book.toJson().json),
            quoted("{'id':'b','userId':0,'groupId':'','recentChapterId':'','cover':'','name':'n','author':'',"
                   "'tag':'','quickInput':'','sort':2,'usn':0,'dirty':0,'expunged':0,'createdAt':0,"
                   "'updatedAt':0,'deletedAt':0,'volumeCount':0,'chapterCount':0,'outlineCount':0,"
                   "'chapterWordCount':0,'outlineWordCount':0}"));

        // The volume table declares usn and expunged as TEXT.
        const VolumeEntity volume =
            VolumeEntity::fromJson(parse("{'id':'v','bookId':'b','title':'t','usn':'5','expunged':'1'}"));
        QCOMPARE(volume.usn, 5);
        QCOMPARE(volume.expunged, 1);
        QVERIFY(volume.isSynced());
        QVERIFY(!volume.isExpanded);
        QVERIFY(volume.chapterList.isEmpty());
    }

    void syncFlags_data() {
        QTest::addColumn<qint64>("usn");
        QTest::addColumn<qint64>("dirty");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("isDirty");
        QTest::newRow("new") << qint64(0) << qint64(0) << false << false;
        QTest::newRow("synced dirty") << qint64(3) << qint64(1) << true << true;
        QTest::newRow("negative usn, odd dirty") << qint64(-1) << qint64(2) << true << false;
    }
    void syncFlags() {
        QFETCH(qint64, usn);
        QFETCH(qint64, dirty);
        QFETCH(bool, synced);
        QFETCH(bool, isDirty);
        VolumeEntity volume;
        volume.usn = usn;
        volume.dirty = dirty;
        QCOMPARE(volume.isSynced(), synced);
        QCOMPARE(volume.isDirty(), isDirty);
        BookEntity book;
        book.usn = usn;
        ChapterEntity chapter;
        chapter.usn = usn;
        GroupEntity group;
        group.usn = usn;
        QCOMPARE(book.isSynced(), synced);
        QCOMPARE(chapter.isSynced(), synced);
        QCOMPARE(group.isSynced(), synced);
    }

    // Fields without a default can be read absent, read as empty, and make the writer report them.
    void missingRequiredFields_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("field");
        QTest::newRow("book without id") << "book"
                                         << "{'name':'n'}"
                                         << "id";
        QTest::newRow("book without name") << "book"
                                           << "{'id':'b','name':null}"
                                           << "name";
        QTest::newRow("chapter without bookId") << "chapter"
                                                << "{'id':'c','title':'t'}"
                                                << "bookId";
        QTest::newRow("history without id") << "history"
                                            << "{'chapterId':'c','title':'t','content':''}"
                                            << "id";
        QTest::newRow("statistic without id") << "statistic"
                                              << "{}"
                                              << "id";
    }
    void missingRequiredFields() {
        QFETCH(QString, type);
        QFETCH(QString, map);
        QFETCH(QString, field);
        const JsonResult out = roundTrip(type, parse(map));
        QVERIFY(!out.ok());
        QCOMPARE(out.error->field, field);
        QVERIFY(out.error->message().contains(field));
        QVERIFY(out.json.at(field.toStdString()).is_null());

        const BookEntity book = BookEntity::fromJson(parse("{'name':'n'}"));
        QCOMPARE(book.id.value(), QString());
        QVERIFY(!book.id.isSet());
        QVERIFY(book.name.isSet());
    }

    void newChapter() {
        ChapterEntity chapter =
            ChapterEntity::newChapter(QStringLiteral("text"), QStringLiteral("c"), 4, QStringLiteral("title"),
                                      ChapterEntity::inspiration);
        QCOMPARE(chapter.type, 4);
        QCOMPARE(chapter.volumeId, QString());
        QVERIFY(!chapter.isSelected);
        QCOMPARE(chapter.toJson().error->field, QStringLiteral("bookId"));
        chapter.bookId = QStringLiteral("b");
        QVERIFY(chapter.toJson().ok());
    }

    void getChapterEntity_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("only in a volume") << "a"
                                          << "a";
        QTest::newRow("in two volumes: the later") << "shared"
                                                   << "shared#2";
        QTest::newRow("in a volume and loose: the loose") << "vl"
                                                          << "vl#loose";
        QTest::newRow("loose and outline: the outline") << "both"
                                                        << "both#outline";
        QTest::newRow("outline only") << "o1"
                                      << "o1";
        QTest::newRow("a volume id") << "V1" << QString();
        QTest::newRow("unknown") << "zzz" << QString();
    }
    void getChapterEntity() {
        QFETCH(QString, id);
        QFETCH(QString, expectedTitle);
        const ChapterPtr found = tree().getChapterEntity(id);
        QCOMPARE(found ? found->title.value() : QString(), expectedTitle);
    }

    void removeChapterAndItemList() {
        BookEntity book = tree();
        const QList<BookItem> items = book.itemList();
        QCOMPARE(items.size(), 4);
        QCOMPARE(std::get<VolumePtr>(items[1]), book.volumeList[1]);
        QCOMPARE(std::get<ChapterPtr>(items[2]), book.chapterList[0]);

        QList<BookItem> changed = book.itemList();
        changed.removeFirst();
        QCOMPARE(book.volumeList.size(), 2);

        book.removeChapter(QStringLiteral("zzz"));
        QCOMPARE(book.itemList(), items);
        QCOMPARE(book.outlineList.size(), 2);

        book.removeChapter(QStringLiteral("shared"));
        book.removeChapter(QStringLiteral("both"));
        book.removeChapter(QStringLiteral("V1"));
        QCOMPARE(book.volumeList.size(), 2);
        QCOMPARE(book.volumeList[0]->chapterList.size(), 2);
        QCOMPARE(book.volumeList[1]->chapterList.size(), 1);
        QCOMPARE(book.chapterList.size(), 1);
        QCOMPARE(book.outlineList.size(), 1);
        QVERIFY(!book.getChapterEntity(QStringLiteral("shared")));

        QCOMPARE(BookEntity().itemList().size(), 0);
    }

    void volumeFigures() {
        VolumeEntity volume;
        QCOMPARE(volume.wordCount(), 0);
        volume.chapterList = {chapter(QStringLiteral("a"), QStringLiteral("a")),
                              chapter(QStringLiteral("b"), QStringLiteral("b"))};
        volume.chapterList[0]->wordCount = 30;
        volume.chapterList[1]->wordCount = 12;
        QCOMPARE(volume.chapterCount(), 2);
        QCOMPARE(volume.wordCount(), 42);
    }

    void isEqualTo_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("userId") << "userId" << true;
        QTest::newRow("isSelected") << "isSelected" << true;
        QTest::newRow("key") << "key" << true;
        QTest::newRow("conflict") << "conflict" << false;
        QTest::newRow("content read without text") << "content" << false;
        QTest::newRow("volumeId") << "volumeId" << false;
        QTest::newRow("deletedAt") << "deletedAt" << false;
        QTest::newRow("usn") << "usn" << false;
    }
    void isEqualTo() {
        QFETCH(QString, change);
        QFETCH(bool, equal);
        const ChapterEntity base = ChapterEntity::fromJson(parse(
            "{'id':'c','bookId':'b','volumeId':'v','title':'t','content':'text','wordCount':4,'usn':1}"));
        ChapterEntity other = base;
        if (change == QStringLiteral("userId"))
            other.userId = 77;
        else if (change == QStringLiteral("isSelected"))
            other.isSelected = true;
        else if (change == QStringLiteral("key"))
            other.key = 5;
        else if (change == QStringLiteral("conflict"))
            other.conflict = 1;
        else if (change == QStringLiteral("content"))
            other.content = QString();
        else if (change == QStringLiteral("volumeId"))
            other.volumeId = QString();
        else if (change == QStringLiteral("deletedAt"))
            other.deletedAt = 9;
        else if (change == QStringLiteral("usn"))
            other.usn = 2;
        QCOMPARE(base.isEqualTo(other), equal);
        QCOMPARE(other.isEqualTo(base), equal);
        QVERIFY(!base.isEqualTo(nullptr));
    }

    // The text writer gives the map's dump byte for byte, on the values that escaping, UTF-8 and
    // integer printing can get wrong, and the text reads back into the same chapter.
    void chapterTextWriting_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("hasBookId");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        controls += QChar(0x7F);
        QTest::newRow("plain") << "第一章"
                               << "正文" << qint64(5) << true;
        QTest::newRow("empty and null texts") << "" << QString() << qint64(0) << true;
        QTest::newRow("quotes and backslashes") << "\"quoted\""
                                                << "a\\b \\\"c\\\" / d\\" << qint64(-1) << true;
        QTest::newRow("control characters") << controls << "x" + controls + "y" << qint64(1) << true;
        QTest::newRow("emoji and CJK") << "😀"
                                       << "青简😀\u00e9\u2028\u2029" << qint64(2) << true;
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD83D)) << "a" + QString(QChar(0xDE00)) + "b" + QString(QChar(0xD800))
            << qint64(3) << true;
        QTest::newRow("largest integer") << "t"
                                         << "c" << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("smallest integer") << "t"
                                          << "c" << std::numeric_limits<qint64>::min() << true;
        QTest::newRow("required field missing") << "t"
                                                << "c" << qint64(0) << false;
    }
    void chapterTextWriting() {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(qint64, number);
        QFETCH(bool, hasBookId);
        ChapterEntity chapter = ChapterEntity::newChapter(content, QStringLiteral("c1"), number, title, 0);
        if (hasBookId)
            chapter.bookId = QStringLiteral("b1");
        chapter.wordCount = number;
        chapter.createdAt = number;
        const JsonResult map = chapter.toJson();
        const JsonTextResult text = ChapterJsonText::write(chapter);
        QCOMPARE(QString::fromStdString(text.text), dump(map.json));
        QCOMPARE(text.ok(), map.ok());
        if (!text.ok())
            QCOMPARE(text.error->field, map.error->field);
        const ChapterEntity back = ChapterJsonText::read(text.text);
        QCOMPARE(dump(back.toJson().json), dump(map.json));
    }

    // The text reader gives what the map parsed from the same text gives, also where the map's
    // lenient reading or the parser decides.
    void chapterTextReading_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("keys in another order") << "{'title':'t','id':'c','bookId':'b','sort':4}";
        QTest::newRow("numbers as texts and reals")
            << "{'id':'c','wordCount':'12','sort':' 7 ','usn':12.9,'type':true,'dirty':-3.9}";
        QTest::newRow("integers out of range")
            << "{'id':'c','createdAt':18446744073709551615,'updatedAt':'99999999999999999999'}";
        QTest::newRow("texts given as numbers") << "{'id':12,'title':1.5,'bookId':false}";
        QTest::newRow("null fields") << "{'id':null,'title':null,'content':null,'sort':null}";
        QTest::newRow("field given twice, then null") << "{'id':'a','title':'x','title':null}";
        QTest::newRow("field given twice") << "{'id':'a','sort':1,'sort':'2'}";
        QTest::newRow("unknown keys with nested values")
            << "{'id':'c','extra':{'a':[1,{'b':2}],'id':'no'},'list':[[]],'title':'t'}";
        QTest::newRow("nested value for a field") << "{'id':'c','title':{'a':1},'content':[1,'x']}";
        QTest::newRow("escapes") << "{'id':'\\ud83d\\ude00','title':'\\u0000\\n\\/','content':'\\u00e9'}";
        QTest::newRow("empty object") << "{}";
        QTest::newRow("array at the top") << "[{'id':'c'}]";
        QTest::newRow("text at the top") << "'c'";
        QTest::newRow("null at the top") << "null";
    }
    void chapterTextReading() {
        QFETCH(QString, text);
        const std::string bytes = quoted(text).toStdString();
        const ChapterEntity expected = ChapterEntity::fromJson(Json::parse(bytes));
        const ChapterEntity read = ChapterJsonText::read(bytes);
        QCOMPARE(dump(read.toJson().json), dump(expected.toJson().json));
    }

    // Malformed text raises the parser's own error, as parsing it into a map does.
    void chapterTextMalformed_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("cut short") << QByteArray("{'id':'c','title':");
        QTest::newRow("trailing text") << QByteArray("{'id':'c'} x");
        QTest::newRow("trailing comma") << QByteArray("{'id':'c',}");
        QTest::newRow("lone surrogate escape") << QByteArray("{'id':'\\udc00'}");
        QTest::newRow("invalid UTF-8") << QByteArray("{'id':'\xff'}");
        QTest::newRow("real too large") << QByteArray("{'sort':1e400}");
    }
    void chapterTextMalformed() {
        QFETCH(QByteArray, text);
        const std::string bytes = text.replace('\'', '"').toStdString();
        std::string expected;
        try {
            const Json parsed = Json::parse(bytes);
            QFAIL(qPrintable(QStringLiteral("the text parsed: ") + dump(parsed)));
        } catch (const Json::exception& e) {
            expected = e.what();
        }
        try {
            const ChapterEntity read = ChapterJsonText::read(bytes);
            QFAIL(qPrintable(QStringLiteral("the text was read: ") + dump(read.toJson().json)));
        } catch (const Json::exception& e) {
            QCOMPARE(std::string(e.what()), expected);
        }
    }

    // The tree shares chapter objects; the copy handed to the database worker shares none.
    void deepCopySharesNothing() {
        BookEntity book = tree();
        const ChapterPtr inVolume = book.volumeList[0]->chapterList[0];
        const BookEntity copy = book.deepCopy();
        QVERIFY(copy.volumeList[0] != book.volumeList[0]);
        QVERIFY(copy.volumeList[0]->chapterList[0] != inVolume);
        QVERIFY(copy.outlineList[0] != book.outlineList[0]);
        QVERIFY(copy.chapterList[0] != book.chapterList[0]);
        inVolume->content = QStringLiteral("edited in the pane");
        QCOMPARE(copy.volumeList[0]->chapterList[0]->content, QString());
        QCOMPARE(dump(copy.toJson().json), dump(book.toJson().json));

        const BookEntity shallow = book;
        QCOMPARE(shallow.volumeList[0]->chapterList[0], inVolume);

        GroupEntity group;
        group.bookList = {std::make_shared<BookEntity>(book)};
        const GroupEntity groupCopy = group.deepCopy();
        QVERIFY(groupCopy.bookList[0] != group.bookList[0]);
        QVERIFY(groupCopy.bookList[0]->volumeList[0]->chapterList[0] != inVolume);
    }
};

QUILL_TEST_MAIN(TestBookEntity)
#include "tst_book_entity.moc"
