/*
 * Pins down the text forms of a book: what the writers put out, what the two readers make of it,
 * and how the formatter lays out chapter text. fixtureBook() supplies the book for the writers;
 * parsed books go through shape(), which turns titles, sort numbers and contents into a flat list
 * that can be compared in one step. Malformed and borderline input comes as table rows, each with
 * a text and the expected result.
 */
#include "services/book_io/book_ie_util.h"
#include "support/test_env.h"

#include <QRegularExpression>

// Writers, readers and the paragraph formatter: pure text in, text or book out.
class TestBookIEFormat : public QObject {
    Q_OBJECT

    static ChapterPtr chapter(const QString& title, const QString& content, qint64 type = 0) {
        // Serves for chapters and outline entries alike; the type matters for the latter.
        auto c = std::make_shared<ChapterEntity>();
        c->id = QStringLiteral("id-") + title;
        c->title = title;
        c->content = content;
        c->type = type;
        return c;
    }

    // One outline entry with two lines, one volume of two chapters (the second empty), one
    // loose chapter, and an empty volume that no form writes.
    static BookEntity fixtureBook() {
        BookEntity book;
        book.id = QStringLiteral("b");
        book.name = QStringLiteral("书");
        book.author = QStringLiteral("我");
        book.tag = QStringLiteral("简");
        book.quickInput = QStringLiteral("甲;乙");
        book.outlineList << chapter(QStringLiteral("人物"), QStringLiteral("张三\n李四"), 1);
        auto volume = std::make_shared<VolumeEntity>();
        volume->title = QStringLiteral("第一卷");
        volume->chapterList << chapter(QStringLiteral("第一章"), QStringLiteral("正文"))
                            << chapter(QStringLiteral("第二章"), QString());
        // A volume is written just as part of its chapters' header lines, so one without chapters
        // has no place in the text.
        auto empty = std::make_shared<VolumeEntity>();
        empty->title = QStringLiteral("空卷");
        book.volumeList << volume << empty;
        book.chapterList << chapter(QStringLiteral("番外"), QStringLiteral("x"));
        return book;
    }

    // Unlike a join, this also ends the last item with a line feed, as the writers do.
    static QString lines(const QStringList& items) {
        QString out;
        for (const QString& item : items)
            out += item + QLatin1Char('\n');
        return out;
    }

    static bool isId(const QString& id) {
        static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
        return re.match(id).hasMatch();
    }

    // A compact picture of a read book: "O:title/type/sort=content", "V:title/sort",
    // "C:title/sort=content" (volume chapters follow their volume), "L:title/sort=content".
    static QStringList shape(const BookEntity& book) {
        QStringList out;
        // Outline entries show two numbers, the others one: "O:灵感/4/2=" means type 4 and sort 2.
        const auto entry = [](const QString& kind, const ChapterPtr& c) {
            return kind + c->title + QLatin1Char('/') +
                   (kind == u"O:" ? QString::number(c->type) + QLatin1Char('/') : QString()) +
                   QString::number(c->sort) + QLatin1Char('=') + c->content;
        };
        for (const ChapterPtr& o : book.outlineList)
            out << entry(QStringLiteral("O:"), o);
        for (const VolumePtr& v : book.volumeList) {
            out << QStringLiteral("V:") + v->title + QLatin1Char('/') + QString::number(v->sort);
            for (const ChapterPtr& c : v->chapterList)
                out << entry(QStringLiteral("C:"), c);
        }
        for (const ChapterPtr& c : book.chapterList)
            out << entry(QStringLiteral("L:"), c);
        return out;
    }

private Q_SLOTS:
    void writersGiveExactText() {
        const BookEntity book = fixtureBook();
        // An outline header carries its type after the closing marker, and a chapter in a volume
        // repeats the volume's title. Empty content still takes a line, as after 第二章.
        QCOMPARE(
            BookIEUtil::generateExportBookContent(book, true),
            lines({"###书籍信息###", "书名：书", "作者：我", "简介：简", "快捷输入：甲;乙", "###大纲内容###",
                   "#O#人物#O#1", "张三", "李四", "###章节内容###", "#C#第一章#C# | #V#第一卷#V#", "正文",
                   "#C#第二章#C# | #V#第一卷#V#", "", "#C#番外#C#", "x"}));
        // The plain form drops the markers, the section lines, the summary and the quick input,
        // and puts the name in brackets.
        QCOMPARE(BookIEUtil::generateExportBookContent(book, false),
                 lines({"《书》", "作者：我", "", "人物", "张三", "李四", "第一章 | 第一卷", "正文",
                        "第二章 | 第一卷", "", "番外", "x"}));

        const QList<ChapterPtr> set{book.volumeList[0]->chapterList[1], book.chapterList[0]};
        QCOMPARE(BookIEUtil::generateExportMultiChapterContent(set), lines({"第二章", "", "番外", "x"}));
        QCOMPARE(BookIEUtil::generateExportMultiChapterContent(set, true),
                 lines({"#C#第二章#C#", "", "#C#番外#C#", "x"}));

        BookEntity bare;
        bare.name = QStringLiteral("n");
        QCOMPARE(BookIEUtil::generateExportBookContent(bare, true),
                 lines({"###书籍信息###", "书名：n", "作者：", "简介：", "快捷输入：", "###大纲内容###",
                        "###章节内容###"}));
    }

    void markerRoundTripKeepsTheBook() {
        BookEntity book = fixtureBook();
        book.outlineList << chapter(QStringLiteral("灵感"), QString(), 4);
        // The fixture's empty volume is not in the text, so this volume, third in the list, comes
        // back with sort 2. Sort restarts at 1 in each volume and for the loose chapters.
        auto second = std::make_shared<VolumeEntity>();
        second->title = QStringLiteral("第二卷");
        second->chapterList << chapter(QStringLiteral("第三章"), QStringLiteral("  缩进\n\n空行后"));
        book.volumeList << second;
        const QString text = BookIEUtil::generateExportBookContent(book, true);

        const std::optional<BookEntity> read = BookIEUtil::parseImportBookContent(text, true);
        QVERIFY(read);
        QCOMPARE(read->name, QStringLiteral("书"));
        QCOMPARE(read->author, QStringLiteral("我"));
        QCOMPARE(read->tag, QStringLiteral("简"));
        QCOMPARE(read->quickInput, QStringLiteral("甲;乙"));
        // Contents keep the line feed of their last line (and the writer's final one); the
        // import strips them when it stores the book.
        QCOMPARE(shape(*read), (QStringList{"O:人物/1/1=张三\n李四\n", "O:灵感/4/2=\n", "V:第一卷/1",
                                            "C:第一章/1=正文\n", "C:第二章/2=\n", "V:第二卷/2",
                                            "C:第三章/1=  缩进\n\n空行后\n", "L:番外/1=x\n\n"}));
        // Ids are not part of the text, so the reader has to make new ones, and two chapters must
        // not share one.
        QVERIFY(isId(read->id));
        QVERIFY(isId(read->outlineList[0]->id));
        QVERIFY(isId(read->volumeList[0]->id));
        QVERIFY(isId(read->volumeList[0]->chapterList[0]->id));
        QVERIFY(read->volumeList[0]->chapterList[0]->id != read->volumeList[0]->chapterList[1]->id);
        QVERIFY(!read->chapterList[0]->bookId.isSet());
    }

    void markerReaderCopesWithMalformedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        const QString head = QStringLiteral("###书籍信息###\n书名：B\n###大纲内容###\n");
        const QString chapters = QStringLiteral("###章节内容###\n");

        QTest::newRow("no section lines")
            << QStringLiteral("书名：X\n#C#a#C#\nb") << "未命名" << QStringList{};
        // The title is ambiguous, so the entry gets a fixed title and type 6, but its content is
        // kept.
        QTest::newRow("outline title holding the marker")
            << head + "#O#a#O#b#O#2\n内容\n"
            << "B" << QStringList{"O:大纲标题解析异常/6/1=内容\n\n"};
        // 0, 7 and a number too large for 64 bits fall back to 6, while 05 reads as 5. The line
        // feed in the last entry is the empty piece after the text's final line feed, which counts
        // as a line.
        QTest::newRow("types outside 1-6 or overflowing")
            << head + "#O#a#O#99999999999999999999\n#O#b#O#0\n#O#c#O#7\n#O#d#O#05\n"
            << "B" << QStringList{"O:a/6/1=", "O:b/6/2=", "O:c/6/3=", "O:d/5/4=\n"};
        QTest::newRow("content before the first header is dropped")
            << head + "早\n#O#a#O#1\n" + chapters + "早\n#C#c#C#\n正文\n"
            << "B" << QStringList{"O:a/1/1=", "L:c/1=正文\n\n"};
        // Just the previous volume is compared: the second A follows B and opens a third volume,
        // and the next A goes into it, so chapters 3 and 4 get sort 1 and 2.
        QTest::newRow("a volume named again starts a new volume")
            << head + chapters +
                   "#C#1#C# | #V#A#V#\n#C#2#C# | #V#B#V#\n#C#3#C# | #V#A#V#\n"
                   "#C#4#C# | #V#A#V#\nx"
            << "B" << QStringList{"V:A/1", "C:1/1=", "V:B/2", "C:2/1=", "V:A/3", "C:3/1=", "C:4/2=x\n"};
        // A header needs a title. Without one the whole line is kept as content of the entry or
        // chapter above.
        QTest::newRow("empty titles are content")
            << head + "#O#a#O#1\n#O##O#2\n" + chapters + "#C#c#C#\n#C##C#\n#C##C# | #V#v#V#\n"
            << "B" << QStringList{"O:a/1/1=#O##O#2\n", "L:c/1=#C##C#\n#C##C# | #V#v#V#\n\n"};
        // The text after the second marker becomes part of the title, giving a尾. c names no
        // volume, so it is loose and does not fall into v, though v comes right before it.
        QTest::newRow("loose header keeps text after its marker, content follows V")
            << head + chapters + "#C#a#C#尾\n#C#b#C# | #V#v#V#\n卷内\n#C#c#C#\n散\n"
            << "B" << QStringList{"V:v/1", "C:b/1=卷内\n", "L:a尾/1=", "L:c/2=散\n\n"};
        // U+2028 keeps the line from fitting the volume form, so it is read as a loose chapter:
        // the #C# markers are taken out and the rest, volume part included, is the title.
        QTest::newRow("line separator in the title: a loose chapter")
            << head + chapters + "#C#甲#C#x\u2028#C# | #V#卷#V#\n"
            << "B" << QStringList{"L:甲x\u2028 | #V#卷#V#/1=\n"};
        QTest::newRow("line separator in the volume: a loose chapter")
            << head + chapters + "#C#甲#C# | #V#卷\u2028#C# | #V#二#V#\n"
            << "B" << QStringList{"L:甲 | #V#卷\u2028 | #V#二#V#/1=\n"};
        // The title ends at the first "#C# | #V#", which leaves 甲. The remainder is the volume's
        // title with its #V# markers taken out: #C# | #C# | 卷.
        QTest::newRow("many separators: the first that fits")
            << head + chapters + "#C#甲#C# | #V##C# | #V##C# | #V#卷#V#\n"
            << "B" << QStringList{"V:#C# | #C# | 卷/1", "C:甲/1=\n"};
        QTest::newRow("separator inside a chapter title") << head + chapters + "#C#甲 | 乙#C# | #V#卷#V#\n"
                                                          << "B" << QStringList{"V:卷/1", "C:甲 | 乙/1=\n"};
        QTest::newRow("info left open feeds the chapter section too")
            << QStringLiteral("###书籍信息###\n书名：A\n###章节内容###\n#C#c#C#\n作者：  甲 \n") << "A"
            << QStringList{"L:c/1=作者：  甲 \n\n"};
        // The match is exact: with one space after the marker the section does not open, so the
        // name is not read.
        QTest::newRow("section lines with extra space are ordinary lines")
            << QStringLiteral("###书籍信息### \n书名：A\n") << "未命名" << QStringList{};
        QTest::newRow("CRLF") << QStringLiteral(
                                     "###书籍信息###\r\n书名：A\r\n###大纲内容###\r\n###章节内容###\r\n"
                                     "#C#c#C#\r\nx\r\n")
                              << "A" << QStringList{"L:c/1=x\n\n"};
        // Chapter and volume titles are cut to 40 units, from 45 and 41; an outline title of 50
        // passes whole.
        QTest::newRow("caps count UTF-16 units")
            << head + "#O#" + QString(50, u'纲') + "#O#1\n" + chapters + "#C#" + QString(45, u'章') +
                   "#C# | #V#" + QString(41, u'卷') + "#V#\n"
            << "B"
            << QStringList{"O:" + QString(50, u'纲') + "/1/1=", "V:" + QString(40, u'卷') + "/1",
                           "C:" + QString(40, u'章') + "/1=\n"};
    }
    void markerReaderCopesWithMalformedText() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        const std::optional<BookEntity> book = BookIEUtil::parseImportBookContent(text, true);
        QVERIFY(book);
        QCOMPARE(book->name, name);
        QCOMPARE(shape(*book), expected);
    }

    void readerInfoCapsAndEmptyText() {
        QVERIFY(!BookIEUtil::parseImportBookContent(QString(), true));
        QVERIFY(!BookIEUtil::parseImportBookContent(QString(), false));

        // The ideographic space before the name is trimmed before the cut, otherwise it would take
        // one of the 40 places. The author has 39 + 2 + 1 units; a cut at 40 would split the
        // emoji, so 39 remain.
        const QString text = QStringLiteral("###书籍信息###\n书名：\u3000") + QString(41, u'名') +
                             QStringLiteral("\n作者：") + QString(39, u'a') + QStringLiteral("😀x\n简介：") +
                             QString(130, u'简') + QStringLiteral("\n快捷输入：") + QString(200, u';') +
                             QStringLiteral("\uFEFF\n");
        const std::optional<BookEntity> book = BookIEUtil::parseImportBookContent(text, true);
        QVERIFY(book);
        QCOMPARE(book->name, QString(40, u'名'));
        // A character outside the BMP is never cut in half.
        QCOMPARE(book->author, QString(39, u'a'));
        QCOMPARE(book->tag, QString(120, u'简'));
        QCOMPARE(book->quickInput, QString(200, u';'));
    }

    void plainReaderSplitsByTitleLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        // Text between the name and the first title line goes into a chapter called 序言, which
        // takes sort 1, so the real first chapter gets 2.
        QTest::newRow("title, author, chapter")
            << QStringLiteral("《书》\n作者：我\n\n第一章 开始\n正文\n") << "书"
            << QStringList{"L:序言/1=作者：我", "L:第一章 开始/2=正文"};
        // The first line with text is held back as a possible name and taken once a title line
        // follows. None does here, so the name falls back, the line itself is in no chapter, and
        // an untitled empty chapter closes the list.
        QTest::newRow("no title lines") << QStringLiteral("\n\n书名行\n一\n\n二\n") << "未命名"
                                        << QStringList{"L:序言/1=一\n\n二", "L:/2="};
        QTest::newRow("one line") << QStringLiteral("只有一行") << "未命名" << QStringList{"L:/1="};
        // A line of digits, alone or followed by 、, is a title line too, so 2023 opens a chapter.
        // Blanks around a title are trimmed, but the one inside stays.
        QTest::newRow("indented title, digits and pause")
            << QStringLiteral("\u3000\u3000第1章\u3000x\u3000\n甲\n2023\n乙\n12、三\n 7\n") << "未命名"
            << QStringList{"L:第1章\u3000x/1=甲", "L:2023/2=乙", "L:12、三/3=", "L:7/4="};
        // Nothing between 第 and 章, a letter after the digits, full-width digits and U+2028 each
        // rule a title line out. The first line is held back as the possible name and so is not in
        // the content.
        QTest::newRow("not title lines") << QStringLiteral("第章\n12a\n１２\n第\u2028章\n") << "未命名"
                                         << QStringList{"L:序言/1=12a\n１２\n第\u2028章", "L:/2="};
        QTest::newRow("lone CR line ends") << QStringLiteral("书\r第一章\r正文\r第二章\r下文\r") << "书"
                                           << QStringList{"L:第一章/1=正文", "L:第二章/2=下文"};
        // The heading has 42 units and is cut to 40: 第 and 39 x. The name loses its brackets but
        // keeps the blanks around them.
        QTest::newRow("long title cut, candidate untrimmed")
            << QStringLiteral(" 《A》 \n第") + QString(40, u'x') + QStringLiteral("章\n") << " A "
            << QStringList{"L:第" + QString(39, u'x') + "/1="};
        QTest::newRow("chapter set read back")
            << BookIEUtil::generateExportMultiChapterContent(
                   {std::make_shared<ChapterEntity>(ChapterEntity::newChapter(
                       QStringLiteral("正文"), QStringLiteral("1"), 1, QStringLiteral("第一章"), 0))})
            << "未命名" << QStringList{"L:第一章/1=正文"};
    }
    void plainReaderSplitsByTitleLines() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        const std::optional<BookEntity> book = BookIEUtil::parseImportBookContent(text, false);
        QVERIFY(book);
        QCOMPARE(book->name, name);
        QCOMPARE(shape(*book), expected);
        // The plain form has no markers for volumes or outlines, so what is read becomes loose
        // chapters.
        QVERIFY(book->volumeList.isEmpty() && book->outlineList.isEmpty());
    }

    void formatter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("emptyRows");
        QTest::addColumn<bool>("indent");
        QTest::addColumn<bool>("removeSpace");
        QTest::addColumn<QString>("expected");
        const QString ii = QStringLiteral("\u3000\u3000");
        // Six rows for empty text: with zero or more empty rows and indent on, the result is the
        // indent by itself; -1 leaves it empty.
        for (const int rows : {-1, 0, 2}) {
            for (const bool indent : {false, true}) {
                const QString tag = QStringLiteral("empty rows=%1 indent=%2").arg(rows).arg(indent);
                QTest::newRow(qPrintable(tag))
                    << QString() << rows << indent << true << (rows >= 0 && indent ? ii : QString());
            }
        }
        // Blank lines are dropped and the paragraphs joined by one empty row. Leading blanks, tab
        // included, give way to the indent, while the two spaces after b stay.
        QTest::newRow("three paragraphs, one empty row, indent")
            << QStringLiteral(" a\n\n\u3000\n\tb  \r\n\n\n\u3000\u3000\u3000c\n  \n") << 1 << true << false
            << ii + "a\n\n" + ii + "b  \n\n" + ii + "c";
        QTest::newRow("zero empty rows")
            << QStringLiteral("a\n\n b\n") << 0 << false << false << QStringLiteral("a\nb");
        // n empty rows mean n + 1 line feeds, so 3 gives four.
        QTest::newRow("three empty rows")
            << QStringLiteral("a\nb") << 3 << false << false << QStringLiteral("a\n\n\n\nb");
        // -1 keeps the line structure: the line with one space becomes empty and gets no indent,
        // and the final line feed stays.
        QTest::newRow("negative keeps the lines")
            << QStringLiteral("\u3000a\n \n\nb\n") << -1 << true << false << ii + "a\n\n\n" + ii + "b\n";
        QTest::newRow("indent off drops an existing indent")
            << ii + QStringLiteral("a") << -1 << false << false << QStringLiteral("a");
        QTest::newRow("indent on keeps exactly two")
            << ii + QStringLiteral("a") << -1 << true << false << ii + "a";
        // Pairs of spaces become one: four turn into two, three into two (one pair and one over),
        // and a single space stays. Ideographic spaces are not touched.
        QTest::newRow("spaces halved") << QStringLiteral("a    b   c d\u3000\u3000e") << -1 << false << true
                                       << QStringLiteral("a  b  c d\u3000\u3000e");
        QTest::newRow("spaces kept without the switch")
            << QStringLiteral("a    b") << -1 << false << false << QStringLiteral("a    b");
        QTest::newRow("CRLF becomes LF")
            << QStringLiteral("a\r\nb\r\n") << -1 << false << false << QStringLiteral("a\nb\n");
        // U+FEFF counts as blank here, so no paragraph is left.
        QTest::newRow("only blank lines, no indent")
            << QStringLiteral(" \n\u3000\n\uFEFF") << 1 << false << false << QString();
    }
    void formatter() {
        QFETCH(QString, text);
        QFETCH(int, emptyRows);
        QFETCH(bool, indent);
        QFETCH(bool, removeSpace);
        QFETCH(QString, expected);
        QCOMPARE(BookIEUtil::formatChapterContent(text, emptyRows, indent, removeSpace), expected);
    }
};

QUILL_TEST_MAIN(TestBookIEFormat)
#include "tst_book_ie_format.moc"
