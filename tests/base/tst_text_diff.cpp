#include "base/text_diff.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRandomGenerator>

using TextDiff::Diff;
using TextDiff::Operation;

namespace {

using Diffs = QList<Diff>;

Operation operationOf(int code) {
    return code < 0 ? Operation::Delete : code > 0 ? Operation::Insert : Operation::Equal;
}

Diffs readDiffs(const nlohmann::ordered_json& list) {
    Diffs out;
    for (const auto& entry : list) {
        out.append(
            {operationOf(entry.at(0).get<int>()), QString::fromStdString(entry.at(1).get<std::string>())});
    }
    return out;
}

QString show(const Diffs& diffs) {
    QStringList parts;
    for (const Diff& d : diffs) {
        const char* mark = d.operation == Operation::Delete   ? "-"
                           : d.operation == Operation::Insert ? "+"
                                                              : "=";
        parts << QString::fromLatin1(mark) + QLatin1Char('[') + d.text + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

qsizetype editedLength(const Diffs& diffs) {
    qsizetype n = 0;
    for (const Diff& d : diffs) {
        if (d.operation != Operation::Equal) {
            n += d.text.size();
        }
    }
    return n;
}

// The shape every script of this module has: it rebuilds both texts, has no empty run, never puts
// two runs of one kind side by side, puts a deletion before the insertion of the same stretch and
// never cuts a surrogate pair.
void verifyScript(const Diffs& diffs, const QString& from, const QString& to) {
    QCOMPARE(TextDiff::sourceText(diffs), from);
    QCOMPARE(TextDiff::targetText(diffs), to);
    for (qsizetype i = 0; i < diffs.size(); ++i) {
        const Diff& d = diffs[i];
        QVERIFY2(!d.text.isEmpty(), qPrintable(show(diffs)));
        QVERIFY2(!d.text.front().isLowSurrogate() || from.isEmpty(), qPrintable(show(diffs)));
        QVERIFY2(!d.text.back().isHighSurrogate(), qPrintable(show(diffs)));
        if (i > 0) {
            QVERIFY2(diffs[i - 1].operation != d.operation, qPrintable(show(diffs)));
            QVERIFY2(!(diffs[i - 1].operation == Operation::Insert && d.operation == Operation::Delete),
                     qPrintable(show(diffs)));
        }
    }
}

QString randomText(QRandomGenerator& rng, qsizetype length) {
    static const QString alphabet =
        QStringLiteral("的一是在不了有和人这中大为上个我以要他时来用们生到作地于出就分对成会");
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        out += alphabet.at(rng.bounded(alphabet.size()));
    }
    return out;
}

} // namespace

class TestTextDiff : public QObject {
    Q_OBJECT

    nlohmann::ordered_json m_golden;

private Q_SLOTS:
    void initTestCase() {
        QFile file(QFINDTESTDATA("base/fixtures/text_diff_golden.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_golden = nlohmann::ordered_json::parse(file.readAll().toStdString());
        QVERIFY(m_golden.size() > 20);
    }

    void golden_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("lineMode");
        QTest::addColumn<Diffs>("raw");
        QTest::addColumn<Diffs>("semantic");
        for (const auto& c : m_golden) {
            QTest::newRow(c.at("name").get<std::string>().c_str())
                << QString::fromStdString(c.at("from").get<std::string>())
                << QString::fromStdString(c.at("to").get<std::string>()) << c.at("lineMode").get<bool>()
                << readDiffs(c.at("diff")) << readDiffs(c.at("semantic"));
        }
    }

    // Our clean-up is checked run for run against the reference implementation's, given the same
    // script. The script itself may differ where several scripts are equally short (dtl and the
    // reference break such ties differently): then it must still be a valid script no longer than the
    // reference one, and after the clean-up it must read the same.
    void golden() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, lineMode);
        QFETCH(Diffs, raw);
        QFETCH(Diffs, semantic);

        Diffs cleaned = raw;
        TextDiff::cleanupSemantic(cleaned);
        QCOMPARE(show(cleaned), show(semantic));

        Diffs ours = TextDiff::diff(from, to, 60'000, lineMode);
        verifyScript(ours, from, to);
        QVERIFY2(editedLength(ours) <= editedLength(raw),
                 qPrintable(show(ours) + QStringLiteral("\n") + show(raw)));
        TextDiff::cleanupSemantic(ours);
        verifyScript(ours, from, to);
        QCOMPARE(show(ours), show(semantic));
    }

    // Two long unrelated texts with a tiny limit: the refinement gives up, and what comes back is
    // still a complete script; with the limit off, the same pair yields a finer script.
    void timeLimitGivesCoarserValidScript() {
        QRandomGenerator rng(7);
        const QString from = randomText(rng, 20'000);
        const QString to = randomText(rng, 20'000);
        const Diffs coarse = TextDiff::diff(from, to, 1);
        verifyScript(coarse, from, to);

        const QString shortFrom = from.left(600);
        const QString shortTo = to.left(600);
        const Diffs fine = TextDiff::diff(shortFrom, shortTo, 0);
        verifyScript(fine, shortFrom, shortTo);
        QVERIFY(fine.size() > 50);
        QVERIFY(editedLength(fine) < shortFrom.size() + shortTo.size());
    }

    // Scripts of mostly similar random texts, with and without line mode and with the semantic pass,
    // always rebuild both texts; they also never cut the surrogate pairs sprinkled in.
    void randomEditsStayValid() {
        QRandomGenerator rng(11);
        for (int round = 0; round < 40; ++round) {
            QString from = randomText(rng, 50 + rng.bounded(1500));
            for (int i = 0; i < 5; ++i) {
                from.insert(rng.bounded(from.size() + 1), i % 2 ? QStringLiteral("\n") : QStringLiteral("😀"));
            }
            QString to = from;
            for (int e = 0, edits = 1 + rng.bounded(12); e < edits; ++e) {
                const qsizetype at = rng.bounded(to.size() + 1);
                if (at < to.size() && to.at(at).isLowSurrogate()) {
                    continue;
                }
                switch (rng.bounded(4)) {
                case 0:
                    to.insert(at, randomText(rng, 1 + rng.bounded(20)));
                    break;
                case 1:
                    to.insert(at, QStringLiteral("😢\n"));
                    break;
                default: {
                    qsizetype len = std::min<qsizetype>(1 + rng.bounded(30), to.size() - at);
                    if (at + len < to.size() && to.at(at + len).isLowSurrogate()) {
                        ++len;
                    }
                    to.remove(at, len);
                }
                }
            }
            const bool lineMode = round % 2 == 1;
            Diffs diffs = TextDiff::diff(from, to, 1000, lineMode);
            verifyScript(diffs, from, to);
            TextDiff::cleanupSemantic(diffs);
            verifyScript(diffs, from, to);
        }
    }

    // A lone surrogate (a damaged text) is kept as it is, on whichever side it stands.
    void loneSurrogatesSurvive() {
        const QString from = QStringLiteral("ab") + QChar(0xD83D) + QStringLiteral("cd");
        const QString to = QStringLiteral("ab") + QChar(0xDE00) + QStringLiteral("cd") + QChar(0xD800);
        Diffs diffs = TextDiff::diff(from, to);
        QCOMPARE(TextDiff::sourceText(diffs), from);
        QCOMPARE(TextDiff::targetText(diffs), to);
        TextDiff::cleanupSemantic(diffs);
        QCOMPARE(TextDiff::sourceText(diffs), from);
        QCOMPARE(TextDiff::targetText(diffs), to);
    }
};

QTEST_GUILESS_MAIN(TestTextDiff)
#include "tst_text_diff.moc"
