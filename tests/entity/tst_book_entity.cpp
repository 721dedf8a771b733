/*
 * Sends JSON rows through the writing-data entities and compares what comes back, for the most
 * part as dumped text. Rows pass through parse() into an entity's fromJson and out of its toJson;
 * the chapter's direct text reader and writer are then held to the results of that map route,
 * errors included. The fast reader is also driven by itself, so a test can tell whether it took a
 * text or gave it up. The lookup, removal and copy tests start from one small book whose chapter
 * ids repeat between its lists, with titles that tell the duplicates apart. No state is kept
 * between tests: each builds its own records.
 */
#include "entity/book_entity.h"
#include "entity/chapter_json_text.h"
#include "entity/group_entity.h"
#include "entity/history_entity.h"
#include "entity/json_text.h"
#include "entity/statistic_entity.h"
#include "entity/trash_entity.h"
#include "support/test_env.h"

#include <limits>
#include <vector>

// The writing-data records: their exact JSON forms (the mappers compare rows by JSON text), the
// book tree's lookups, and the chapter's "unchanged" test.
class TestBookEntity : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }
    // Turns each apostrophe into a double quote, so a row cannot hold an apostrophe as data, and a
    // backslash before one makes an escaped double quote. Malformed text throws here instead of
    // giving an empty value.
    static Json parse(const QString& text) { return Json::parse(quoted(text).toStdString()); }
    // Compact text with the keys in the order the map holds them. The golden rows depend on that
    // order: id comes before userId and groupId because the writer put it first, not because of
    // sorting.
    static QString dump(const Json& json) { return QString::fromStdString(json.dump()); }

    // Reads a map into the entity named by `type` and writes it again. A new record type needs its
    // own branch, because a name that matches none of them is read as a TrashEntity.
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

    // The members the fast reader reads from `bytes`, put into a map as the parser puts them (a
    // later value of a key replaces the earlier); nothing when it gives up. `asUtf8` reads each
    // text as UTF-8 bytes (utf8Text), which must take every text the decoding read takes.
    static std::optional<Json> readFlat(const std::string& bytes, bool asUtf8 = false) {
        // Walks the object member by member, as a caller of the reader has to: open() once, next()
        // for a key, then one read of that key's value before the next next(), and finished()
        // after the last.
        json_text::FlatObjectReader in(bytes);
        // A refusal at the start gives the same empty result as one at a later member, so a caller
        // learns that the text was not taken but not where the reading stopped.
        if (!in.open())
            return std::nullopt;
        Json map = Json::object();
        std::string_view key;
        json_text::FlatValue value;
        QString text;
        for (;;) {
            const auto step = in.next(key);
            if (step == json_text::FlatObjectReader::Step::giveUp)
                return std::nullopt;
            // The object's end is not yet the text's end. finished() has the last word, so bytes
            // after the closing brace, as in {"id":"c"} x, can still turn the members collected so
            // far into nothing.
            if (step == json_text::FlatObjectReader::Step::end)
                return in.finished() ? std::optional<Json>(std::move(map)) : std::nullopt;
            QByteArray utf8;
            // Tried before value() whatever the member holds. For a number, boolean or null it has
            // to return false and leave the value unread, since value() below then reads that same
            // member.
            if (asUtf8 && in.utf8Text(utf8)) {
                map[std::string(key)] = utf8.toStdString();
                continue;
            }
            // `text` is reused from member to member and means something only when the kind is
            // text, so the switch looks at the kind before touching it.
            if (!in.value(value, &text))
                return std::nullopt;
            // Finds the key's slot or makes one, so a repeated key is overwritten in the place
            // where it first stood: {"id":"a","sort":1,"sort":"2"} ends as {"id":"a","sort":"2"}.
            Json& slot = map[std::string(key)];
            switch (value.kind) {
            case json_text::FlatValue::Kind::text:
                // In UTF-8 mode a text gets here only after utf8Text refused it. The marker then
                // stands in for the value, so the comparison with the parsed map fails and shows
                // the reason in its output.
                slot = asUtf8 ? std::string("a text utf8Text did not take") : text.toStdString();
                break;
            case json_text::FlatValue::Kind::integer:
                slot = value.integer;
                break;
            case json_text::FlatValue::Kind::boolean:
                slot = value.boolean;
                break;
            case json_text::FlatValue::Kind::null:
                slot = nullptr;
                break;
            }
        }
    }

    // Reads from a buffer of exactly the text's bytes (no terminator after them), so that the
    // address sanitizer sees a read past the end.
    static ChapterEntity readExact(const std::string& bytes) {
        // Freed on return, so the chapter read from it must own its texts instead of pointing into
        // the buffer. For an empty text the vector may give a null data() with size 0, and the
        // reader has to take that view too.
        const std::vector<char> exact(bytes.begin(), bytes.end());
        return ChapterJsonText::read(std::string_view(exact.data(), exact.size()));
    }

    // Sets nothing but id and title. bookId stays unset, which is enough for lookups and copies,
    // though toJson would report such a chapter as incomplete.
    static ChapterPtr chapter(const QString& id, const QString& title) {
        auto c = std::make_shared<ChapterEntity>();
        c->id = id;
        c->title = title;
        return c;
    }
    // Takes the chapters as shared pointers, so a chapter changed through the volume's list is
    // changed for whoever else holds the same pointer.
    static VolumePtr volume(const QString& id, QList<ChapterPtr> chapters) {
        auto v = std::make_shared<VolumeEntity>();
        v->id = id;
        v->chapterList = std::move(chapters);
        return v;
    }

    // Volumes V1 [a, shared#1, vl#vol] and V2 [shared#2, b]; loose chapters [vl#loose, both#loose];
    // outline [o1, both#outline].
    static BookEntity tree() {
        // Builds new objects on each call, so two trees have equal contents but no pointer in
        // common. id and name are set because the book's writer reports them when they are
        // missing.
        BookEntity book;
        book.id = QStringLiteral("book");
        book.name = QStringLiteral("name");
        // Where an id occurs more than once, the part of the title after # names the place. A
        // lookup's result can thus be told from its duplicates by the title alone.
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
        // A row has to list the full set of keys in the writer's order, since the comparison is on
        // text: a key left out here would be written with its default and no longer match.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("golden");
        // The counts at the end are plain fields read from the row, not figures worked out from
        // the tree: this book holds no volumes after reading, yet volumeCount must be written as
        // 2.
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
        // The doubled backslash leaves the JSON escape \n in the row, so the content in memory
        // holds a real line feed and the writer has to escape it again.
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
        // dataType is a text that happens to hold a digit. It has to come back as "3" in quotes,
        // unlike usn, which stays a number.
        QTest::newRow("trash") << "trash"
                               << "{'dataId':'c1','dataType':'3','usn':12}";
        // Null is a legal value for all three fields: it is written back as null, not as an empty
        // text or 0, and is not reported as a missing field.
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
        // The input names the keys in another order and gives sort as the text "2"; the output has
        // the writer's own order and the integer 2. Absent fields are written with their defaults,
        // '' or 0.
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
        // Both columns arrive as texts and must become integers. isSynced() below rests on this:
        // read as 0, the usn would make a synced volume look like a new one.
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
        // Synced means a usn other than 0, not above 0, so -1 counts as synced. Dirty is narrower
        // than "not 0": 1 is dirty and 2 is not.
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
        // The other entities are checked on usn alone; isDirty() is tested here through the
        // volume.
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
        // Here the key is present with the value null, where the row above leaves the key out.
        // Both count as not set. An empty text would count as set, as the history row's content
        // does: it raises no report of its own.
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
        // The writer fills in the map even when it reports an error. The missing field stands in
        // it as null, and at() would throw if the key had been left out.
        QVERIFY(out.json.at(field.toStdString()).is_null());

        const BookEntity book = BookEntity::fromJson(parse("{'name':'n'}"));
        // value() of an unset field gives an empty text and no error, so code that must tell
        // "missing" from "empty" has to ask isSet().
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
        // newChapter takes no book, so the result cannot be written cleanly until the caller
        // assigns bookId. An empty volumeId is no obstacle: once bookId is set, toJson() succeeds.
        QCOMPARE(chapter.toJson().error->field, QStringLiteral("bookId"));
        chapter.bookId = QStringLiteral("b");
        QVERIFY(chapter.toJson().ok());
    }

    void getChapterEntity_data() {
        // The last match wins, in the order volumes, loose chapters, outline. For "shared" the
        // chapter in V1 gives way to the one in V2, and for "both" the loose chapter gives way to
        // the outline's.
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
        // The tree is a temporary that is gone after this statement; the returned shared pointer
        // is what keeps the found chapter alive for the comparison.
        const ChapterPtr found = tree().getChapterEntity(id);
        // Nothing found is compared as an empty title. That is unambiguous because no chapter in
        // the tree has one.
        QCOMPARE(found ? found->title.value() : QString(), expectedTitle);
    }

    void removeChapterAndItemList() {
        BookEntity book = tree();
        // Two volumes and then two loose chapters make the 4 items. Outline chapters are not among
        // them.
        const QList<BookItem> items = book.itemList();
        QCOMPARE(items.size(), 4);
        QCOMPARE(std::get<VolumePtr>(items[1]), book.volumeList[1]);
        QCOMPARE(std::get<ChapterPtr>(items[2]), book.chapterList[0]);

        // itemList() hands out a list of its own. Taking the first item from it leaves the book's
        // two volumes in place, so reordering or filtering that list does not edit the book.
        QList<BookItem> changed = book.itemList();
        changed.removeFirst();
        QCOMPARE(book.volumeList.size(), 2);

        // An unknown id leaves the volumes and loose chapters as they were, down to the same
        // pointers in the same order, and the outline at its two entries.
        book.removeChapter(QStringLiteral("zzz"));
        QCOMPARE(book.itemList(), items);
        QCOMPARE(book.outlineList.size(), 2);

        // A removal takes the id out of each list that holds it. "shared" brings V1 from 3
        // chapters to 2 and V2 from 2 to 1; "both" brings the loose chapters and the outline from
        // 2 to 1 each.
        book.removeChapter(QStringLiteral("shared"));
        book.removeChapter(QStringLiteral("both"));
        // A volume's id is not a chapter id, so this call removes nothing and both volumes stay.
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
        // The counts are set after the chapters joined the list and after wordCount() had already
        // returned 0 once. The 42, from 30 + 12, therefore shows that the figure is added up at
        // the time of the call.
        volume.chapterList[0]->wordCount = 30;
        volume.chapterList[1]->wordCount = 12;
        QCOMPARE(volume.chapterCount(), 2);
        QCOMPARE(volume.wordCount(), 42);
    }

    void isEqualTo_data() {
        // The equal rows are fields that do not count as a change to the chapter: its owner, its
        // selection in the interface and its key. A field that does count gets a row with false.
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
        // A copy with one field changed, so a false result can come from that field alone. Each
        // name in the table needs a branch below; the empty name of the first row matches none and
        // leaves the copy untouched.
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
        // Asked from the other side too, since a comparison that looked at one side's fields first
        // could give a different answer, for instance when just one content is null.
        QCOMPARE(other.isEqualTo(base), equal);
        // A null pointer is accepted as the other chapter and equals none.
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
        // U+0000 to U+001F, the range JSON requires to be escaped; U+007F is added after it as a
        // control character that may stand as it is. The leading U+0000 means that texts must be
        // carried by length, not up to a terminator.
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
        // Half of a surrogate pair has no UTF-8 form. Both writers have to put the same
        // replacement in its place, at the start, in the middle and at the end of a text.
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD83D)) << "a" + QString(QChar(0xDE00)) + "b" + QString(QChar(0xD800))
            << qint64(3) << true;
        // The title holds the last code point of one byte, the first and last of two, and the
        // first and last of three around the surrogate gap; the content adds the first and last of
        // four bytes.
        QTest::newRow("UTF-8 lengths at their edges")
            << QString::fromUtf16(u"\u007f\u0080\u07ff\u0800\ud7ff\ue000\uffff")
            << QString::fromUtf16(u"\U00010000\U0010ffff\ufeff") << qint64(6) << true;
        // 40000 characters of three UTF-8 bytes make 120000 bytes, and 40000 quotes escaped to two
        // bytes each make 80000 more. The escapes also come after a long stretch that needed none.
        QTest::newRow("longer than the kept buffers")
            << "t" << QString(40000, QChar(0x9752)) + controls + QString(40000, QChar(u'"')) << qint64(7)
            << true;
        QTest::newRow("largest integer") << "t"
                                         << "c" << std::numeric_limits<qint64>::max() << true;
        // This value has no positive counterpart in 64 bits, so printing it by negating first and
        // then writing the digits would overflow.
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
        // The same number goes through the call and into two more fields below, so integer
        // printing is tried at several places in the object.
        ChapterEntity chapter = ChapterEntity::newChapter(content, QStringLiteral("c1"), number, title, 0);
        if (hasBookId)
            chapter.bookId = QStringLiteral("b1");
        chapter.wordCount = number;
        chapter.createdAt = number;
        const JsonResult map = chapter.toJson();
        const JsonTextResult text = ChapterJsonText::write(chapter);
        QCOMPARE(QString::fromStdString(text.text), dump(map.json));
        QCOMPARE(text.ok(), map.ok());
        // The error exists only when writing failed. The line above has already made sure that
        // both results agree on that, so both errors are there to be read.
        if (!text.ok())
            QCOMPARE(text.error->field, map.error->field);
        // Done for the row without bookId as well: the text then carries a null, which reads as
        // unset and is written as null again, so the dumps still agree.
        const ChapterEntity back = ChapterJsonText::read(text.text);
        QCOMPARE(dump(back.toJson().json), dump(map.json));
    }

    // The text reader gives what the map parsed from the same text gives, also where the map's
    // lenient reading or the parser decides. `flat` tells whether the fast reader reads the text
    // itself (then each member it reads is the parser's) or leaves it to the parser.
    void chapterTextReading_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("flat");
        QTest::newRow("keys in another order")
            << QByteArray("{'title':'t','id':'c','bookId':'b','sort':4}") << true;
        // The reals 12.9 and -3.9 are what send this text to the parser. Integers given as texts
        // do not, as the row "texts in integer fields" further down shows.
        QTest::newRow("numbers as texts and reals")
            << QByteArray("{'id':'c','wordCount':'12','sort':' 7 ','usn':12.9,'type':true,'dirty':-3.9}")
            << false;
        // The first number is the largest unsigned 64-bit value. The parser can hold it but a
        // signed field cannot, so what it becomes is left to the map's lenient reading.
        QTest::newRow("integers out of range")
            << QByteArray("{'id':'c','createdAt':18446744073709551615,'updatedAt':'99999999999999999999'}")
            << false;
        QTest::newRow("texts given as numbers")
            << QByteArray("{'id':12,'title':-1,'bookId':false,'content':0}") << true;
        QTest::newRow("text given as a real") << QByteArray("{'id':'c','title':1.5}") << false;
        QTest::newRow("null fields") << QByteArray("{'id':null,'title':null,'content':null,'sort':null}")
                                     << true;
        QTest::newRow("field given twice, then null")
            << QByteArray("{'id':'a','title':'x','title':null}") << true;
        QTest::newRow("field given twice") << QByteArray("{'id':'a','sort':1,'sort':'2'}") << true;
        QTest::newRow("unknown key given twice") << QByteArray("{'x':1,'id':'a','x':'y','':''}") << true;
        // The nested object has an id of its own. The chapter must keep "c" and not pick up "no"
        // from the inner level.
        QTest::newRow("unknown keys with nested values")
            << QByteArray("{'id':'c','extra':{'a':[1,{'b':2}],'id':'no'},'list':[[]],'title':'t'}") << false;
        QTest::newRow("nested value for a field")
            << QByteArray("{'id':'c','title':{'a':1},'content':[1,'x']}") << false;
        QTest::newRow("every escape")
            << QByteArray(
                   "{'id':'\\' \\\\ \\/ \\b \\f \\n \\r \\t \\u0041 \\u00e9 \\u4E2d \\uffff \\u0000 end'}")
            << true;
        QTest::newRow("escaped surrogate pairs")
            << QByteArray(
                   "{'id':'\\ud83d\\ude00','title':'\\uD800\\uDC00\\uDBFF\\uDFFF','content':'\\u00e9'}")
            << true;
        QTest::newRow("UTF-8 at the edges of each length")
            << QByteArray("{'id':'\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf "
                          "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf'}")
            << true;
        QTest::newRow("byte order mark inside texts")
            << QByteArray("{'id':'x\xef\xbb\xbf','title':'x\\ufeff'}") << true;
        // Dropped by the conversion to QString, as the map's reading drops it.
        QTest::newRow("byte order mark starting a text")
            << QByteArray("{'id':'\xef\xbb\xbf','title':'\\ufeffx','content':'\xef\xbb\xbf\xef\xbb\xbf'}")
            << false;
        // At the very start the parser skips the mark and reads the object. The fast reader gives
        // the text up, and the chapter still gets its id through the parser.
        QTest::newRow("byte order mark before the object") << QByteArray("\xef\xbb\xbf{'id':'c'}") << false;
        // The first key spells id with an escape. Comparing its raw bytes with the field name
        // would miss it; the parser decodes the key, and the chapter gets the id "c".
        QTest::newRow("escaped key") << QByteArray("{'\\u0069d':'c','title\\u0000':'t'}") << false;
        QTest::newRow("whitespace everywhere")
            << QByteArray(
                   " \t\r\n{ \n'id' \t:\r 'c' ,\n'sort' : -4 ,\r'title'\t:\tnull\n, 'dirty':true } \r\n")
            << true;
        // Both ends of the signed range fit and are read directly, while one past either end, in
        // the next two rows, is left to the parser. -0 counts as an integer here, unlike the -0.0
        // further down.
        QTest::newRow("64-bit limits")
            << QByteArray("{'id':'c','createdAt':9223372036854775807,'updatedAt':-9223372036854775808,"
                          "'sort':-0,'usn':0}")
            << true;
        QTest::newRow("one past the largest integer")
            << QByteArray("{'id':'c','createdAt':9223372036854775808}") << false;
        QTest::newRow("one past the smallest integer")
            << QByteArray("{'id':'c','createdAt':-9223372036854775809}") << false;
        QTest::newRow("far past the 64-bit limits")
            << QByteArray("{'createdAt':123456789012345678901234567890}") << false;
        QTest::newRow("reals in integer fields") << QByteArray("{'id':'c','sort':1.5,'usn':-0.0}") << false;
        // 1e3 is a whole number, but an exponent makes it a real to the parser, so the fast reader
        // leaves it alone instead of reading 1 or 1000 itself.
        QTest::newRow("exponents in integer fields")
            << QByteArray("{'id':'c','sort':1e3,'usn':2E+2,'dirty':5e-1,'type':-1E-400}") << false;
        QTest::newRow("texts in integer fields") << QByteArray("{'id':'c','sort':'12','usn':'x'}") << true;
        QTest::newRow("empty object") << QByteArray(" {} ") << true;
        // These rows parse without error but hold no object. The text reader has to give the same
        // chapter as fromJson gives for a map that is not an object, and must not throw.
        QTest::newRow("array at the top") << QByteArray("[{'id':'c'}]") << false;
        QTest::newRow("text at the top") << QByteArray("'c'") << false;
        QTest::newRow("null at the top") << QByteArray("null") << false;
    }
    void chapterTextReading() {
        QFETCH(QByteArray, text);
        QFETCH(bool, flat);
        const std::string bytes = text.replace('\'', '"').toStdString();
        const Json map = Json::parse(bytes);
        const ChapterEntity read = readExact(bytes);
        QCOMPARE(dump(read.toJson().json), dump(ChapterEntity::fromJson(map).toJson().json));
        // Both ways of reading texts have to agree on what they take. A text accepted in one mode
        // and refused in the other fails here.
        for (const bool asUtf8 : {false, true}) {
            const std::optional<Json> members = readFlat(bytes, asUtf8);
            // The chapter comparison above would pass even if the fast reader gave up on
            // everything, since the parser then supplies the result. This check notices a reader
            // that takes less than it should, or more.
            QCOMPARE(members.has_value(), flat);
            if (members)
                QCOMPARE(dump(*members), dump(map));
        }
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
        // Well formed by the grammar, but the parser refuses a real it cannot represent. A tiny
        // one such as -1E-400 in the reading table is not an error.
        QTest::newRow("real too large") << QByteArray("{'sort':1e400}");
        const std::pair<const char*, QByteArray> badTexts[] = {
            {"overlong 2-byte", "\xc0\xaf"},
            {"overlong 2-byte, highest", "\xc1\xbf"},
            {"overlong 3-byte", "\xe0\x9f\xbf"},
            {"overlong 4-byte", "\xf0\x8f\xbf\xbf"},
            {"surrogate in UTF-8", "\xed\xa0\x80"},
            {"low surrogate in UTF-8", "\xed\xbf\xbf"},
            {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
            {"byte F5", "\xf5\x80\x80\x80"},
            {"stray continuation byte", "\x80"},
            {"2-byte sequence cut short", "\xc3x"},
            {"3-byte sequence cut short", "\xe4\xb8"},
            {"4-byte sequence cut short", "\xf0\x9f\x98"},
            {"raw control character", "a\x01"},
            {"raw line feed", "a\nb"},
            {"escaped lone high surrogate", "\\ud83dx"},
            {"escaped high surrogate, then no low", "\\ud83d\\u0041"},
            {"escaped high surrogate twice", "\\ud83d\\ud83d"},
            {"unknown escape", "\\x"},
            {"escape with a non-hex digit", "\\u12g4"},
        };
        // More text follows each body, so a sequence cut short meets the closing quote and not the
        // buffer's end: after \xe4\xb8 the third byte is a quote, which the reader must not
        // swallow as a continuation.
        for (const auto& [name, body] : badTexts)
            QTest::newRow(name) << "{'id':'" + body + "','title':'t'}";
        // Each cut at the buffer's end, where a reader could run past it.
        const QByteArray cutShort[] = {
            "{'id':'abc",       "{'id':'abc\\", "{'id':'\\u12",    "{'id':'\\ud83d",
            "{'id':'\\ud83d\\", "{'id':'\xe4",  "{'id':'\xe4\xb8", "{'id':'\xf0\x9f\x98",
            "{'id':'\xc3",      "{'id",         "{'id':tru",       "{'id':-",
            "{'id':1",          "{'id':'c'",    "{'id':'c',"};
        // The text itself names the row. Bytes that could not be printed are percent-encoded, so
        // the one ending in \xe4 shows %E4, while the listed punctuation stays readable.
        for (const QByteArray& text : cutShort)
            QTest::newRow(("ends at " + text.toPercentEncoding("{}':\\,")).constData()) << text;
        QTest::newRow("leading zero") << QByteArray("{'sort':01}");
        QTest::newRow("minus alone") << QByteArray("{'sort':-}");
        QTest::newRow("point without digits") << QByteArray("{'sort':1.}");
        QTest::newRow("letters after a number") << QByteArray("{'sort':12a}");
        QTest::newRow("misspelt literal") << QByteArray("{'sort':nul}");
        QTest::newRow("literal run on") << QByteArray("{'sort':truex}");
        QTest::newRow("no colon") << QByteArray("{'id' 'c'}");
        QTest::newRow("no comma") << QByteArray("{'id':'c' 'title':'t'}");
        QTest::newRow("key not a text") << QByteArray("{id:'c'}");
        QTest::newRow("second object") << QByteArray("{'id':'c'}{}");
        // The mark is skipped only as the very first bytes. One space before it makes it an
        // unexpected character, unlike in the reading table's row where it leads.
        QTest::newRow("byte order mark after whitespace") << QByteArray(" \xef\xbb\xbf{'id':'c'}");
        // JSON's whitespace is space, tab, line feed and carriage return. A reader built on
        // isspace() would let the form feed through.
        QTest::newRow("form feed as whitespace") << QByteArray("{\f'id':'c'}");
    }
    void chapterTextMalformed() {
        QFETCH(QByteArray, text);
        const std::string bytes = text.replace('\'', '"').toStdString();
        std::string expected;
        // The map parser sets the expected message, so no wording is fixed in the table. If it
        // accepts the text, the row belongs in the reading table, and the test fails with what was
        // parsed.
        try {
            const Json parsed = Json::parse(bytes);
            QFAIL(qPrintable(QStringLiteral("the text parsed: ") + dump(parsed)));
        } catch (const Json::exception& e) {
            expected = e.what();
        }
        try {
            const ChapterEntity read = readExact(bytes);
            QFAIL(qPrintable(QStringLiteral("the text was read: ") + dump(read.toJson().json)));
        } catch (const Json::exception& e) {
            // The whole message has to match, not just the kind of error. A reader that raised an
            // error of its own, or gave the parser just part of the text, would differ here.
            QCOMPARE(std::string(e.what()), expected);
        }
        // The fast reader reports malformed text by giving up, without throwing. If it took such a
        // text, the parser would not get to raise its error and the chapter would be read from bad
        // input.
        for (const bool asUtf8 : {false, true})
            QVERIFY(!readFlat(bytes, asUtf8));
    }

    // The tree shares chapter objects; the copy handed to the database worker shares none.
    void deepCopySharesNothing() {
        BookEntity book = tree();
        // Kept as a second handle on the chapter, so that the edit below goes through the original
        // tree's own object.
        const ChapterPtr inVolume = book.volumeList[0]->chapterList[0];
        const BookEntity copy = book.deepCopy();
        QVERIFY(copy.volumeList[0] != book.volumeList[0]);
        QVERIFY(copy.volumeList[0]->chapterList[0] != inVolume);
        QVERIFY(copy.outlineList[0] != book.outlineList[0]);
        QVERIFY(copy.chapterList[0] != book.chapterList[0]);
        inVolume->content = QStringLiteral("edited in the pane");
        // The helper that made this chapter set no content, so an empty text here means that the
        // edit did not reach the copy.
        QCOMPARE(copy.volumeList[0]->chapterList[0]->content, QString());
        // Equal in spite of the edit, because a book's row has no chapter texts in it. The dump
        // confirms that the book's own fields were copied.
        QCOMPARE(dump(copy.toJson().json), dump(book.toJson().json));

        // Plain copying duplicates the lists but not what they point to: both books hold the very
        // same chapter. Code that needs its own chapters has to call deepCopy().
        const BookEntity shallow = book;
        QCOMPARE(shallow.volumeList[0]->chapterList[0], inVolume);

        GroupEntity group;
        // This copy of the book is a shallow one, so the group reaches the same chapter as
        // `inVolume`. That gives the last check its meaning: the group's deepCopy() has to go down
        // through books and volumes to the chapters.
        group.bookList = {std::make_shared<BookEntity>(book)};
        const GroupEntity groupCopy = group.deepCopy();
        QVERIFY(groupCopy.bookList[0] != group.bookList[0]);
        QVERIFY(groupCopy.bookList[0]->volumeList[0]->chapterList[0] != inVolume);
    }
};

QUILL_TEST_MAIN(TestBookEntity)
#include "tst_book_entity.moc"
