#include "base/list_util.h"
#include "entity/chapter_entity.h"
#include "support/test_env.h"

#include <qcoro/qcorotask.h>

#include <string>

// A record of a given JSON size, as the chapter rows of an upload are.
struct SizedRecord {
    int index = 0;
    qsizetype bytes = 0;
    nlohmann::ordered_json toJson() const {
        // {"i":N,"t":"xxx"} padded so the whole text is exactly `bytes` long.
        nlohmann::ordered_json json{{"i", index}, {"t", ""}};
        const qsizetype overhead = qsizetype(json.dump().size());
        json["t"] = std::string(size_t(std::max<qsizetype>(0, bytes - overhead)), 'x');
        return json;
    }
};

Q_DECLARE_METATYPE(SizedRecord)

using Sizes = QList<qsizetype>;

class TestListUtil : public QObject {
    Q_OBJECT

    static QList<SizedRecord> records(qsizetype n, qsizetype bytes) {
        QList<SizedRecord> list;
        for (qsizetype i = 0; i < n; ++i)
            list.append({int(i), bytes});
        return list;
    }

private Q_SLOTS:
    void split_data() {
        QTest::addColumn<QList<SizedRecord>>("list");
        QTest::addColumn<Sizes>("chunks");
        QTest::newRow("empty") << QList<SizedRecord>{} << Sizes{};
        QTest::newRow("250 small records") << records(250, 40) << Sizes{250};
        QTest::newRow("250 of 30000 bytes") << records(250, 30000) << Sizes{100, 100, 50};
        // 119 records of 17,600 bytes make 2,094,400; the 120th would pass 2,097,152.
        QTest::newRow("bound crossed at the 120th") << records(150, 17600) << Sizes{119, 31};
        QTest::newRow("exactly at the bound stays") << records(128, 16384) << Sizes{128};
        QTest::newRow("one record of 3 MB") << records(1, 3 * 1024 * 1024) << Sizes{1};
        QList<SizedRecord> mixed = records(101, 10);
        mixed[100].bytes = 3 * 1024 * 1024; // too big to join a chunk after its first 100
        mixed.append(records(3, 10));
        QTest::newRow("a large record after the first 100 opens the next chunk") << mixed << Sizes{100, 4};
    }
    void split() {
        QFETCH(QList<SizedRecord>, list);
        QFETCH(Sizes, chunks);
        const auto result = QCoro::waitFor(ListUtil::splitListBySize(list));
        Sizes sizes;
        int next = 0;
        for (const auto& chunk : result) {
            sizes << chunk.size();
            for (const auto& record : chunk)
                QCOMPARE(record.index, list.at(next++).index); // in order, nothing lost or repeated
        }
        QCOMPARE(sizes, chunks);
        QCOMPARE(next, int(list.size()));
    }

    void measuresUtf8OfAnyJsonForm() {
        // Han characters are 3 bytes in UTF-8 though 1 UTF-16 unit.
        const QList<QString> texts(150, QString(10000, QChar(0x5199)));
        const auto chunks = ListUtil::splitBySize(
            texts, [](const QString& t) { return t; }, SplitParams{100, 3 * 10000 * 101});
        QCOMPARE(chunks.size(), 2);
        QCOMPARE(chunks[0].size(), 101);
        QCOMPARE(ListUtil::utf8Length(nlohmann::ordered_json{{"k", "写"}}), qint64(11)); // {"k":"写"}
    }

    void chapterRecords() {
        // Chapters of 1.2 MB each: the UTF-8 of a chapter row, not its UTF-16 length, decides.
        QList<ChapterEntity> chapters;
        for (int i = 0; i < 103; ++i)
            chapters.append(ChapterEntity::newChapter(QString(i < 100 ? 10 : 400000, QChar(0x5199)),
                                                      QStringLiteral("c%1").arg(i), i, QStringLiteral("t"),
                                                      0));
        const auto chunks = QCoro::waitFor(ListUtil::splitListBySize(chapters));
        QCOMPARE(chunks.size(), 2);
        QCOMPARE(chunks[0].size(), 101);
        QCOMPARE(chunks[1].size(), 2);
        QCOMPARE(chunks[1][0].id, QStringLiteral("c101"));
    }
};

QUILL_TEST_MAIN(TestListUtil)
#include "tst_list_util.moc"
