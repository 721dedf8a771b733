/*
 * Holds two ways of reading a pulled page of chapters against each other: a reader that works
 * straight on the reply's text, and the route through a parsed JSON value. The text reader may
 * decline a body, and the table says for each body whether it must. When it takes one, the JSON
 * route has to accept the same body with the same message and the same records in the same order.
 * Both sides turn their chapters back into JSON text with the same toJson(), so records compare as
 * plain strings.
 */
#include "data/http/response_entity.h"
#include "entity/chapter_entity.h"
#include "entity/chapter_json_text.h"
#include "services/sync/pull_page.h"
#include "support/test_env.h"

#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// What the map route makes of a body: the reply's envelope, and the records when it is a page.
struct MapRoute {
    // Set only after the last item has passed. While it is false, records may still hold the items
    // read before the one that was no object.
    bool page = false;
    QString message;
    std::vector<std::string> records; // each record's JSON text
};

MapRoute mapRoute(const QByteArray& body) {
    MapRoute route;
    json value;
    try {
        // The parser throws on broken JSON and also on text after the document; both end as a
        // route that is no page.
        value = json::parse(body.constBegin(), body.constEnd());
    } catch (const std::exception&) {
        return route;
    }
    ResponseEntity reply = ResponseEntity::fromJson(value);
    route.message = reply.message;
    if (reply.status != 200 || !reply.data || !reply.data->is_array())
        return route;
    for (const json& item : *reply.data) {
        if (!item.is_object())
            return route;
        // The trip through ChapterEntity brings the item to the form that the text reader's
        // records have, without unknown keys and with loose values converted.
        route.records.push_back(ChapterEntity::fromJson(item).toJson().json.dump());
    }
    route.page = true;
    return route;
}

std::string chapterText(const QString& id, const QString& content, qint64 usn) {
    ChapterEntity c = ChapterEntity::newChapter(content, id, usn, QStringLiteral("第") + id, 0);
    c.bookId = QStringLiteral("b1");
    c.usn = usn;
    return c.toJson().json.dump();
}

QByteArray page(const std::string& items, const char* message = "success") {
    // Items and message are pasted in as they are. A caller can so build a broken list, and must
    // write the message with its JSON escapes already in place.
    return QByteArray::fromStdString(std::string("{\"status\":200,\"message\":\"") + message +
                                     "\",\"data\":[" + items + "]}");
}

} // namespace

class TestPullPage : public QObject {
    Q_OBJECT

private slots:
    // Whatever the text reader takes reads as the reply's map does; everything else is left to
    // the map, which decides.
    void readsAsTheMapDoes_data() {
        QTest::addColumn<QByteArray>("body");
        // Tells whether the text reader takes the body, not whether the body is good: "another
        // member" is a valid reply with status 200 and is still left to the JSON route.
        QTest::addColumn<bool>("taken");
        const std::string a = chapterText(QStringLiteral("c1"), QStringLiteral("正文\n\"引号\""), 1);
        // 40,000 characters of three UTF-8 bytes each make an item of more than 120,000 bytes,
        // next to a short one whose text needs escapes.
        const std::string b = chapterText(QStringLiteral("c2"), QString(40'000, QChar(u'长')), 2);
        const std::string both = a + "," + b;

        QTest::newRow("plain page") << page(both) << true;
        QTest::newRow("empty list") << page("") << true;
        QTest::newRow("whitespace and another order")
            << QByteArray::fromStdString(" \r\n{ \"data\" :\t[ " + a + " ,\n" + b +
                                         " ] , \"message\" : \"好\" , \"status\" : 200 }\n")
            << true;
        QTest::newRow("message with escapes") << page(a, "a\\\"b\\u4e2d\\n") << true;
        // An unknown key, a null, a negative number and a true for a number are taken. A text for
        // a number is not, as a row further down shows.
        QTest::newRow("items with unknown keys, nulls and loose values")
            << page("{\"id\":\"c\",\"extra\":\"x\",\"volumeId\":null,\"usn\":-3,\"dirty\":true}") << true;

        QTest::newRow("status as text")
            << QByteArray("{\"status\":\"200\",\"message\":\"m\",\"data\":[]}") << false;
        QTest::newRow("status as a real")
            << QByteArray("{\"status\":200.0,\"message\":\"m\",\"data\":[]}") << false;
        QTest::newRow("another status")
            << QByteArray("{\"status\":401,\"message\":\"m\",\"data\":[]}") << false;
        QTest::newRow("message null") << QByteArray("{\"status\":200,\"message\":null,\"data\":[]}") << false;
        QTest::newRow("message missing") << QByteArray("{\"status\":200,\"data\":[]}") << false;
        QTest::newRow("data missing") << QByteArray("{\"status\":200,\"message\":\"m\"}") << false;
        QTest::newRow("data null") << QByteArray("{\"status\":200,\"message\":\"m\",\"data\":null}") << false;
        QTest::newRow("data an object")
            << QByteArray("{\"status\":200,\"message\":\"m\",\"data\":{}}") << false;
        QTest::newRow("item no object") << page("1") << false;
        QTest::newRow("item with a nested value") << page("{\"id\":\"c\",\"title\":{\"a\":1}}") << false;
        QTest::newRow("item with a field twice") << page("{\"id\":\"c\",\"id\":\"d\"}") << false;
        QTest::newRow("item with a text in a number") << page("{\"id\":\"c\",\"usn\":\"7\"}") << false;
        QTest::newRow("member twice")
            << QByteArray("{\"status\":200,\"status\":200,\"message\":\"m\",\"data\":[]}") << false;
        QTest::newRow("another member")
            << QByteArray("{\"status\":200,\"message\":\"m\",\"data\":[],\"more\":1}") << false;
        QTest::newRow("key with an escape")
            << QByteArray("{\"st\\u0061tus\":200,\"message\":\"m\",\"data\":[]}") << false;
        QTest::newRow("trailing text") << page(a) + " x" << false;
        QTest::newRow("second document") << page(a) + page(a) << false;
        QTest::newRow("trailing comma in the list") << page(a + ",") << false;
        // The page ends in }]}, so three bytes less also take the closing brace of the last item.
        QTest::newRow("cut short") << page(both).chopped(3) << false;
        // The envelope before the first item is 42 bytes long, so a cut at the item's size plus 40
        // falls two bytes before that item's end.
        QTest::newRow("cut inside an item") << page(both).left(int(a.size()) + 40) << false;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + page(a) << false;
        // The byte C3 opens a two-byte sequence, but 28 is a plain parenthesis and cannot continue
        // it.
        QTest::newRow("invalid UTF-8 in a text") << page("{\"id\":\"c\",\"content\":\"\xC3\x28\"}") << false;
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("no JSON") << QByteArray("<html>502</html>") << false;
        QTest::newRow("a list at the top") << QByteArray("[") + QByteArray::fromStdString(a) + "]" << false;
    }

    void readsAsTheMapDoes() {
        QFETCH(QByteArray, body);
        // A buffer of exactly the body's bytes: the address sanitizer sees a read past its end.
        const std::vector<char> exact(body.cbegin(), body.cend());
        std::vector<std::string> records;
        // Called with the reader standing at an item. Returning false makes the whole page
        // declined, and records collected before that no longer count, since the test ends without
        // looking at them.
        const pull_page::ItemReader item = [&records](json_text::FlatObjectReader& in) {
            ChapterEntity chapter;
            if (!ChapterJsonText::readFlat(in, chapter))
                return false;
            records.push_back(chapter.toJson().json.dump());
            return true;
        };
        const std::optional<QString> message =
            pull_page::readPlainPage(std::string_view(exact.data(), exact.size()), item);
        // An empty optional means declined. An empty message in a page that was taken would still
        // have a value.
        QTEST(message.has_value(), "taken");
        if (!message)
            return;
        const MapRoute route = mapRoute(body);
        // A body the text reader takes but the JSON route refuses would be a page accepted
        // wrongly, so this comes before the comparison of contents.
        QVERIFY(route.page);
        QCOMPARE(*message, route.message);
        QCOMPARE(records, route.records);
    }
};

QUILL_TEST_MAIN(TestPullPage)
#include "tst_pull_page.moc"
