/*
 * Checks the Word side of book import and export on archives built in memory. zip() and body()
 * make small documents, write() puts them in a temporary folder because the extractor takes a
 * path, and unzip() and entry() take a generated document apart again. One group of tests fixes
 * which XML counts as text and which input gives none; another fills a template through
 * generateDocxBytes and reads the result back with the extractor. The helpers report failure with
 * an empty value instead of stopping the test.
 */
#include "services/book_io/book_ie_util.h"
#include "services/book_io/docx_util.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <qcoro/qcorotask.h>

#include <utility>

// Word documents: reading the text of an imported file, and filling the export template.
class TestBookIEDocx : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    using Entries = QList<std::pair<QString, QByteArray>>;

    static QByteArray zip(const Entries& entries) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QuaZip archive(&buffer);
        archive.setUtf8Enabled(true);
        if (!archive.open(QuaZip::mdCreate))
            return {};
        for (const auto& [name, data] : entries) {
            QuaZipFile file(&archive);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
                return {};
            file.write(data);
            file.close();
        }
        // The central directory is written on closing, so the buffer is not a complete archive
        // before this.
        archive.close();
        return buffer.data();
    }

    // Lists the entries in archive order, which the template test compares by position; an
    // unreadable archive gives an empty list.
    static Entries unzip(const QByteArray& bytes) {
        Entries out;
        QBuffer buffer;
        buffer.setData(bytes);
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdUnzip))
            return out;
        for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
            QuaZipFile file(&archive);
            file.open(QIODevice::ReadOnly);
            out << std::pair{archive.getCurrentFileName(), file.readAll()};
        }
        return out;
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Binds the w prefix, so the fragments in the tests can use it without declaring it.
    static QByteArray body(const QByteArray& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
               "main\"><w:body>" +
               inner + "</w:body></w:document>";
    }

    static QByteArray templateBytes() {
        QFile file(BookIEUtil::docxTemplatePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray entry(const Entries& entries, const QString& name) {
        for (const auto& [n, data] : entries) {
            if (n == name)
                return data;
        }
        return {};
    }

    // atEnd() is also true after an error, so the loop ends on broken input and hasError() tells
    // the two apart. Empty input counts as broken too.
    static bool wellFormed(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        return !r.hasError();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void documentTextRules_data() {
        QTest::addColumn<QByteArray>("inner");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one run per paragraph")
            << QByteArray("<w:p><w:r><w:t>第一章</w:t></w:r></w:p><w:p><w:r><w:t>正文</w:t></w:r></w:p>")
            << QStringLiteral("第一章\n正文\n");
        QTest::newRow("runs of a paragraph join")
            << QByteArray("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>第</w:t></w:r><w:r><w:t "
                          "xml:space=\"preserve\">一章 </w:t></w:r><w:r><w:t>标题</w:t></w:r></w:p>")
            << QStringLiteral("第一章 标题\n");
        // Four paragraphs give a single line: a paragraph without text is dropped, a tab turns
        // into nothing, and so does a break that stands alone.
        QTest::newRow("empty paragraphs and tabs leave nothing")
            << QByteArray("<w:p/><w:p><w:pPr/></w:p><w:p><w:r><w:tab/><w:t>a</w:t></w:r></w:p>"
                          "<w:p><w:r><w:br/></w:r></w:p>")
            << QStringLiteral("a\n");
        // The first break ends "a". The empty w:t before the second break gives a blank line,
        // unlike the lone break of the row above, and w:cr ends the line after "  b" just as w:br
        // does.
        QTest::newRow("breaks end lines, empty lines kept")
            << QByteArray("<w:p><w:r><w:t>a</w:t><w:br/><w:t/><w:br/><w:t>  b</w:t><w:cr/>"
                          "<w:t>c</w:t></w:r></w:p>")
            << QStringLiteral("a\n\n  b\nc\n");
        QTest::newRow("CDATA, entities and nested text")
            << QByteArray("<w:p><w:r><w:t>&lt;a&amp;<![CDATA[<b>]]>&#x4E2D;</w:t></w:r></w:p>"
                          "<w:p><w:sdt><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent>"
                          "</w:sdt></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p>"
                          "</w:tc></w:tr></w:tbl>")
            << QStringLiteral("<a&<b>中\nx\ncell\n");
        // The second element has the local name t but another namespace, so the local name by
        // itself does not make it text.
        QTest::newRow("deleted text and other prefixes are not text")
            << QByteArray("<w:p><w:r><w:delText>gone</w:delText><w:t>kept</w:t></w:r>"
                          "<x:t xmlns:x=\"urn:x\">no</x:t></w:p>")
            << QStringLiteral("kept\n");
    }
    void documentTextRules() {
        QFETCH(QByteArray, inner);
        QFETCH(QString, expected);
        // The archive holds just this one part, so the extractor has to manage without the content
        // types and relationship parts of a full package.
        const QString path =
            write(QStringLiteral("rules.docx"), zip({{QStringLiteral("word/document.xml"), body(inner)}}));
        QCOMPARE(BookIEUtil::extractTextFromDocx(path), expected);
    }

    void badDocumentsGiveNoText_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray ok = body("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 not really a zip at all");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no document part")
            << zip({{QStringLiteral("word/other.xml"), ok}, {QStringLiteral("document.xml"), ok}});
        // "a" comes before the mismatched end tag, yet nothing is returned: text gathered up to an
        // error is thrown away.
        QTest::newRow("broken XML") << zip(
            {{QStringLiteral("word/document.xml"), body("<w:p><w:r><w:t>a</w:r></w:p>")}});
        QTest::newRow("no root element")
            << zip({{QStringLiteral("word/document.xml"), QByteArray("<?xml version=\"1.0\"?>")}});
        QTest::newRow("invalid UTF-8") << zip(
            {{QStringLiteral("word/document.xml"), body("<w:p><w:r><w:t>\xB5\xDA</w:t></w:r></w:p>")}});
        // Each level repeats the one below 16 times and the text uses d 8 times, so full expansion
        // means 8 * 16 * 16 * 16 = 32768 copies of a. The growth would happen in the parser, where
        // a limit on the inflated size of the part does not see it.
        QTest::newRow("entity expansion bomb")
            << zip({{QStringLiteral("word/document.xml"),
                     QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a "
                                "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                "]><w:t>&d;&d;&d;&d;&d;&d;&d;&d;</w:t>")}});
    }
    void badDocumentsGiveNoText() {
        QFETCH(QByteArray, file);
        LogCapture log;
        QCOMPARE(BookIEUtil::extractTextFromDocx(write(QStringLiteral("bad.docx"), file)), QString());
        QCOMPARE(BookIEUtil::extractTextFromDocx(dir_.filePath(QStringLiteral("missing.docx"))), QString());
    }

    void externalEntitiesAreNotResolved() {
        const QString secret = write(QStringLiteral("secret.txt"), "SECRET");
        // The entity names a file that exists and can be read, so resolving it would put its
        // content into the text.
        const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file://" +
                               secret.toUtf8() + "\">]><w:p><w:r><w:t>a&x;b</w:t></w:r></w:p>";
        const QString text = BookIEUtil::extractTextFromDocx(
            write(QStringLiteral("xxe.docx"), zip({{QStringLiteral("word/document.xml"), xml}})));
        // Leaves open whether the entity is dropped or the whole document refused; the file's
        // content must not appear in either case.
        QVERIFY(!text.contains(QStringLiteral("SECRET")));
    }

    void inflationIsCapped() {
        // Zeros compress about a thousandfold: a small archive that would inflate far past the cap.
        const QByteArray big =
            body("<w:p><w:r><w:t>" + QByteArray(2 * 1024 * 1024, ' ') + "x</w:t></w:r></w:p>");
        const QString path =
            write(QStringLiteral("bomb.docx"), zip({{QStringLiteral("word/document.xml"), big}}));
        // Two MiB of spaces shrink to under 64 KiB, so the size of the file on disk tells nothing
        // about what it inflates to.
        QVERIFY(QFileInfo(path).size() < 64 * 1024);
        QString error;
        QCOMPARE(DocxUtil::extractText(path, &error, 1024 * 1024), QString());
        QVERIFY(error.contains(QStringLiteral("inflates beyond")));
        // With room to inflate, the same file is read in full: 2 * 1024 * 1024 spaces, the x and
        // the closing line feed, hence the + 2. Leading spaces are kept.
        QCOMPARE(DocxUtil::extractText(path, &error, 4 * 1024 * 1024).size(), 2 * 1024 * 1024 + 2);
    }

    void templateIsFilledInPlace() {
        const QByteArray tmpl = templateBytes();
        QVERIFY(!tmpl.isEmpty());
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("第%1行").arg(i);
        const QString text = lines.join(QLatin1Char('\n'));

        const std::optional<QByteArray> docx = BookIEUtil::generateDocxBytes(tmpl, text);
        QVERIFY(docx);
        const Entries before = unzip(tmpl);
        const Entries after = unzip(*docx);
        QCOMPARE(after.size(), before.size());
        // Same entries, same order, and the same bytes except for the document part: filling must
        // not touch the other parts.
        for (qsizetype i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].first, before[i].first);
            if (before[i].first != QStringLiteral("word/document.xml"))
                QCOMPARE(after[i].second, before[i].second);
        }
        const QByteArray xml = entry(after, QStringLiteral("word/document.xml"));
        QVERIFY(wellFormed(xml));
        // The lines sit inside the control, and the rest of the body (the section) is kept.
        const qsizetype sdt = xml.indexOf("<w:tag w:val=\"multilineText2\"/>");
        const qsizetype first = xml.indexOf("第0行");
        const qsizetype last = xml.indexOf("第2999行");
        QVERIFY(sdt >= 0 && sdt < first && first < last);
        QVERIFY(last < xml.indexOf("</w:sdtContent>"));
        // w:sectPr holds the page setup of the section and has to stay behind the control, outside
        // it.
        QVERIFY(xml.indexOf("</w:sdt>") < xml.indexOf("<w:sectPr>"));
        QVERIFY(xml.contains("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""));
        QCOMPARE(DocxUtil::textOfDocumentXml(xml), text + QLatin1Char('\n'));

        // Same text, same bytes.
        QCOMPARE(BookIEUtil::generateDocxBytes(tmpl, text), docx);
    }

    void markerTextSurvivesTheDocument() {
        BookEntity book;
        book.name = QStringLiteral("书 & <名>");
        book.author = QStringLiteral("a]]>b");
        auto c = std::make_shared<ChapterEntity>();
        c->title = QStringLiteral("第一章 <i>");
        // The literal "&amp;" must come back as these five characters, so escaping and unescaping
        // have to happen once each. U+0001 and U+FFFF are not allowed in XML 1.0, even as
        // character references.
        c->content = QStringLiteral("  前导空格\n\n&amp; 与 < > \" '\n\u0001控制\uFFFF字符\r\n😀");
        book.chapterList << c;
        auto o = std::make_shared<ChapterEntity>();
        o->title = QStringLiteral("纲");
        o->type = 2;
        o->content = QStringLiteral("]]>");
        book.outlineList << o;
        const QString text = BookIEUtil::generateExportBookContent(book, true);

        const std::optional<QByteArray> docx = BookIEUtil::generateDocxBytes(templateBytes(), text);
        QVERIFY(docx);
        QVERIFY(wellFormed(entry(unzip(*docx), QStringLiteral("word/document.xml"))));
        const QString back = BookIEUtil::extractTextFromDocx(write(QStringLiteral("rt.docx"), *docx));

        // Characters XML cannot carry are dropped, CR LF is a line end; the rest comes back.
        QString expected = text;
        expected.remove(QChar(0x0001))
            .remove(QChar(0xFFFF))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The marker text already ends in a line feed; the empty piece after it becomes a line as
        // well, hence one more.
        QCOMPARE(back, expected + QLatin1Char('\n'));
        const std::optional<BookEntity> read = BookIEUtil::parseImportBookContent(back, true);
        QVERIFY(read);
        QCOMPARE(read->name, book.name);
        QCOMPARE(read->author, book.author);
        QCOMPARE(read->chapterList.size(), 1);
        QCOMPARE(read->chapterList[0]->title, c->title);
        // The three line feeds at the end: one ends the last content line, one was added by the
        // extraction, and one comes from the reader, which takes the empty piece after the last
        // line feed as a line. The outline entry is not last in the text, so it has just its own.
        QCOMPARE(read->chapterList[0]->content,
                 QStringLiteral("  前导空格\n\n&amp; 与 < > \" '\n控制字符\n😀\n\n\n"));
        QCOMPARE(read->outlineList[0]->content, QStringLiteral("]]>\n"));
    }

    void brokenTemplatesGiveNothing_data() {
        QTest::addColumn<QByteArray>("tmpl");
        // A complete, fillable control, so each row using it fails for the reason in its name.
        const QByteArray control =
            "<w:sdt><w:sdtPr><w:tag w:val=\"multilineText2\"/></w:sdtPr><w:sdtContent><w:p/>"
            "</w:sdtContent></w:sdt>";
        QTest::newRow("not a zip") << QByteArray("garbage");
        QTest::newRow("no document part") << zip({{QStringLiteral("word/styles.xml"), body(control)}});
        QTest::newRow("no tagged control")
            << zip({{QStringLiteral("word/document.xml"),
                     body("<w:sdt><w:sdtPr><w:tag w:val=\"other\"/></w:sdtPr><w:sdtContent>"
                          "<w:p/></w:sdtContent></w:sdt>")}});
        QTest::newRow("tag outside a control") << zip(
            {{QStringLiteral("word/document.xml"), body("<w:p><w:tag w:val=\"multilineText2\"/></w:p>")}});
        QTest::newRow("broken XML") << zip(
            {{QStringLiteral("word/document.xml"), body(control).replace("</w:body>", "")}});
    }
    void brokenTemplatesGiveNothing() {
        QFETCH(QByteArray, tmpl);
        LogCapture log;
        QCOMPARE(BookIEUtil::generateDocxBytes(tmpl, QStringLiteral("text")), std::nullopt);
    }

    void runLevelControlAndPlaceholderFlag() {
        // The control sits inside a paragraph, and w:p cannot directly contain w:p, so the two
        // lines have to share it, split by a break. A single opening w:p in the result and
        // "a\nb\n" as its text show this.
        const QByteArray tmpl = zip({{QStringLiteral("word/document.xml"),
                                      body("<w:p><w:sdt><w:sdtPr><w:tag w:val=\"multilineText2\"/>"
                                           "<w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:r><w:t>"
                                           "占位</w:t></w:r></w:sdtContent></w:sdt></w:p>")}});
        const std::optional<QByteArray> docx = BookIEUtil::generateDocxBytes(tmpl, QStringLiteral("a\nb"));
        QVERIFY(docx);
        const QByteArray xml = entry(unzip(*docx), QStringLiteral("word/document.xml"));
        QVERIFY(wellFormed(xml));
        // This flag marks the content as placeholder text, so it must go once real text is in.
        QVERIFY(!xml.contains("showingPlcHdr"));
        QVERIFY(!xml.contains("占位"));
        QCOMPARE(xml.count("<w:p>"), 1);
        QCOMPARE(DocxUtil::textOfDocumentXml(xml), QStringLiteral("a\nb\n"));
    }

    void archiveToDocxRunsFromTheResource() {
        // No template is passed, so the function has to find its own; waitFor blocks until the
        // coroutine is done.
        const std::optional<QByteArray> docx =
            QCoro::waitFor(BookIEUtil::archiveToDocx(QStringLiteral("一\n二")));
        QVERIFY(docx);
        QCOMPARE(DocxUtil::textOfDocumentXml(entry(unzip(*docx), QStringLiteral("word/document.xml"))),
                 QStringLiteral("一\n二\n"));
    }
};

QUILL_TEST_MAIN(TestBookIEDocx)
#include "tst_book_ie_docx.moc"
