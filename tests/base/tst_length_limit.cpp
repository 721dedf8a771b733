/*
 * Checks LengthLimit::fit(), which takes the text before and after an edit, the caret after it and
 * a maximum, and returns the text and caret to keep. The inserted run is taken to end at the
 * caret, so each row fixes both texts and the caret. Lengths count UTF-16 units.
 */
#include "base/length_limit.h"
#include "support/test_env.h"

// Only the insertion is cut: what the field held before an edit stays, wherever the caret was.
class TestLengthLimit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fit_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");
        QTest::newRow("fits") << "12"
                              << "1x2" << 2 << 3 << "1x2" << 2;
        QTest::newRow("full, key inside") << "123456"
                                          << "1237456" << 4 << 6 << "123456" << 3;
        QTest::newRow("full, key at the start") << "123456"
                                                << "7123456" << 1 << 6 << "123456" << 0;
        // Two units were inserted and end at caret 4, so they start at 2. Five old units leave
        // room for one: "a" stays, "b" goes, and the caret moves back to 3.
        QTest::newRow("paste inside keeps what fits") << "12345"
                                                      << "12ab345" << 4 << 6 << "12a345" << 3;
        QTest::newRow("paste over a selection") << "123456"
                                                << "1ab56" << 3 << 4 << "1a56" << 2;
        // A run inside a repeated pattern is cut where the caret put it.
        QTest::newRow("repeat, caret at the end") << "ab"
                                                  << "ababab" << 6 << 3 << "aba" << 3;
        // The text alone is ambiguous. Caret 4 puts the insertion at 0 to 4, so one unit of it is
        // kept before the old "ab"; with the caret at 6 the old text comes first.
        QTest::newRow("repeat, caret at the start") << "ab"
                                                    << "ababab" << 4 << 3 << "aab" << 1;
        // One unit is free but the emoji needs two, so it is dropped whole.
        QTest::newRow("pair not split") << "ab"
                                        << "ab😀" << 4 << 3 << "ab" << 2;
        QTest::newRow("pair kept whole") << "a"
                                         << "a😀b" << 4 << 3 << "a😀" << 3;
        // Given whole past the limit: deletions still work, insertions do not.
        QTest::newRow("over the limit, deletion") << "1234567"
                                                  << "123467" << 4 << 5 << "123467" << 4;
        QTest::newRow("over the limit, key") << "1234567"
                                             << "12340567" << 5 << 5 << "1234567" << 4;
        // A maximum of -1 switches the limit off.
        QTest::newRow("no limit") << "" << QString(300, u'字') << 300 << -1 << QString(300, u'字') << 300;
    }
    void fit() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(int, maxLength);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);
        const LengthLimit::Edit edit = LengthLimit::fit(before, after, cursor, maxLength);
        QCOMPARE(edit.text, kept);
        QCOMPARE(edit.cursor, keptCursor);
    }
};

QUILL_TEST_MAIN(TestLengthLimit)
#include "tst_length_limit.moc"
