#include "support/test_env.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/text_editor_controller/text_span.h"
#include "widget/text_editor_controller/text_undo_stack.h"

#include <QRandomGenerator>
#include <QSignalSpy>

namespace {
using Annotations = QList<RichTextAnnotation>;

HighlightStyle background(QRgb argb) {
    HighlightStyle s;
    s.background = QColor::fromRgba(argb);
    return s;
}
const HighlightStyle searchStyle = background(0x330099FF);
const HighlightStyle sensitiveStyle = background(0x59FF9800);
const HighlightStyle correctionStyle = [] {
    HighlightStyle s = background(0x59FF5252);
    s.underlineColor = QColor(244, 67, 54);
    s.underline = HighlightStyle::Underline::wavy;
    s.underlineThickness = 1.0;
    return s;
}();

RichTextAnnotation ann(AnnotationType type, int start, int end, const HighlightStyle& style, int index) {
    return {type, {start, end}, style, index};
}

QColor current(QColor c) {
    c.setAlpha(RichTextEditingController::currentAlpha);
    return c;
}

QString describe(const std::vector<TextRun>& runs) {
    QStringList parts;
    for (const auto& r : runs)
        parts
            << QStringLiteral("%1+%2:%3").arg(r.start).arg(r.length).arg(r.style ? r.style->toString() : "-");
    return parts.join(QStringLiteral(" | "));
}
} // namespace

class TestRichTextEditingController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The change is published before the value is stored; a caret move publishes nothing but
    // still notifies; the first text has no old text.
    void setterOrder() {
        RichTextEditingController c;
        QStringList journal;
        connect(&c, &RichTextEditingController::textChange, this, [&](const TextChange& change) {
            journal << QStringLiteral("change %1->%2 (held %3)")
                           .arg(change.oldText.value_or(QStringLiteral("null")), change.newText, c.text());
        });
        connect(&c, &RichTextEditingController::valueChanged, this, [&] { journal << "value " + c.text(); });

        c.setValue({QStringLiteral("ab"), TextSelection::collapsed(2), {}});
        c.setValue({QStringLiteral("abc"), TextSelection::collapsed(3), {}});
        c.setValue({QStringLiteral("abc"), TextSelection::collapsed(1), {}});
        c.setValue({QStringLiteral("abc"), TextSelection::collapsed(1), {}});
        QCOMPARE(journal, QStringList({"change null->ab (held )", "value ab", "change ab->abc (held ab)",
                                       "value abc", "value abc"}));
        QCOMPARE(c.lastText(), std::optional<QString>(QStringLiteral("abc")));
    }

    void selectionBounds() {
        RichTextEditingController c(QStringLiteral("abc"));
        QVERIFY(c.isSelectionWithinTextBounds({0, 3}));
        QVERIFY(!c.isSelectionWithinTextBounds({1, 4}));
        QVERIFY(!c.isSelectionWithinTextBounds({4, 0}));
    }

    // Change operations notify only when flag, index or the forms of the list differ: owners call
    // them on every keystroke, and a notification would come back as another keystroke's work.
    void changeOperationsNotifyOnlyOnChange() {
        RichTextEditingController c(QStringLiteral("abcdef"));
        QSignalSpy spy(&c, &RichTextEditingController::valueChanged);
        const Annotations hits{ann(AnnotationType::searchResult, 0, 2, searchStyle, 0)};
        c.changeSearchAnnotations(true, 0, hits);
        c.changeSearchAnnotations(true, 0, hits);
        QCOMPARE(spy.count(), 1);
        // Same range, index renumbered: the forms agree, nothing to redraw.
        c.changeSearchAnnotations(true, 0,
                                  Annotations{ann(AnnotationType::searchResult, 0, 2, searchStyle, 7)});
        QCOMPARE(spy.count(), 1);
        c.changeSearchAnnotations(true, 0, Annotations{});
        QCOMPARE(spy.count(), 2);
        c.changeSearchAnnotations(true, 0, std::nullopt); // absent list differs from an empty one
        QCOMPARE(spy.count(), 3);

        c.changeSensitiveAnnotations(-1);
        QCOMPARE(spy.count(), 3);
        c.changeSensitiveAnnotations(1); // the index alone moves the current item
        QCOMPARE(spy.count(), 4);
        c.changeSensitiveAnnotations(1, true);
        c.changeSensitiveAnnotations(1, true,
                                     Annotations{ann(AnnotationType::sensitive, 1, 2, sensitiveStyle, 0)});
        QCOMPARE(spy.count(), 6);
        c.changeSensitiveAnnotations(1, std::nullopt, std::nullopt);
        QCOMPARE(spy.count(), 6);
        QCOMPARE(c.sensitiveAnnotations().size(), 1);
    }

    void mergeTable_data() {
        QTest::addColumn<Annotations>("correction");
        QTest::addColumn<Annotations>("sensitive");
        QTest::addColumn<Annotations>("search");
        QTest::addColumn<std::vector<TextRun>>("runs");

        HighlightStyle sensitiveOverCorrection = correctionStyle;
        sensitiveOverCorrection.background = sensitiveStyle.background;
        HighlightStyle currentSearch = searchStyle;
        currentSearch.background = current(RichTextEditingController::searchColor());
        HighlightStyle currentSensitive = sensitiveStyle;
        currentSensitive.background = current(RichTextEditingController::sensitiveColor());

        // Text "abcdefgh"; current indexes: search 0, sensitive 1, correction -1.
        QTest::newRow("search over sensitive: search background and current test")
            << Annotations{} << Annotations{ann(AnnotationType::sensitive, 0, 4, sensitiveStyle, 0)}
            << Annotations{ann(AnnotationType::searchResult, 2, 4, searchStyle, 0)}
            << std::vector<TextRun>{{0, 2, sensitiveStyle}, {2, 2, currentSearch}, {4, 4, std::nullopt}};
        QTest::newRow("sensitive over correction keeps the wavy underline")
            << Annotations{ann(AnnotationType::correction, 0, 3, correctionStyle, 0)}
            << Annotations{ann(AnnotationType::sensitive, 1, 3, sensitiveStyle, 0)} << Annotations{}
            << std::vector<TextRun>{
                   {0, 1, correctionStyle}, {1, 2, sensitiveOverCorrection}, {3, 5, std::nullopt}};
        QTest::newRow("adjacent hits stay two runs, only the current is strong")
            << Annotations{}
            << Annotations{ann(AnnotationType::sensitive, 0, 2, sensitiveStyle, 0),
                           ann(AnnotationType::sensitive, 2, 4, sensitiveStyle, 1)}
            << Annotations{}
            << std::vector<TextRun>{{0, 2, sensitiveStyle}, {2, 2, currentSensitive}, {4, 4, std::nullopt}};
    }
    void mergeTable() {
        QFETCH(Annotations, correction);
        QFETCH(Annotations, sensitive);
        QFETCH(Annotations, search);
        QFETCH(std::vector<TextRun>, runs);
        RichTextEditingController c(QStringLiteral("abcdefgh"));
        if (!correction.isEmpty())
            c.changeCorrectionAnnotations(-1, correction, true);
        c.changeSensitiveAnnotations(1, true, sensitive);
        if (!search.isEmpty())
            c.changeSearchAnnotations(true, 0, search);
        const RichTextDisplay display = c.buildDisplay();
        QVERIFY(display.highlighted);
        QCOMPARE(describe(display.runs), describe(runs));
    }

    // A stale range in any enabled layer shows the whole field plain; a disabled layer's ranges
    // are not looked at.
    void invalidRangeShowsPlainText_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("highlighted");
        // The text the layer was set over is "abcd"; `text` is the one shown when it is drawn.
        QTest::addColumn<QString>("text");
        QTest::newRow("beyond the end") << 2 << 9 << true << false << "abcd";
        QTest::newRow("negative start") << -1 << 2 << true << false << "abcd";
        QTest::newRow("end before start") << 3 << 2 << true << false << "abcd";
        QTest::newRow("valid") << 0 << 4 << true << true << "abcd";
        QTest::newRow("layer off") << 2 << 9 << false << true << "abcd";
        QTest::newRow("text cut below a range") << 1 << 4 << true << false << "ab";
        QTest::newRow("text cut to a range's end") << 0 << 2 << true << true << "ab";
    }
    void invalidRangeShowsPlainText() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, enabled);
        QFETCH(bool, highlighted);
        QFETCH(QString, text);
        RichTextEditingController c(QStringLiteral("abcd"));
        c.changeSearchAnnotations(true, 0,
                                  Annotations{ann(AnnotationType::searchResult, 0, 1, searchStyle, 0)});
        c.changeSensitiveAnnotations(
            -1, enabled, Annotations{ann(AnnotationType::sensitive, start, end, sensitiveStyle, 0)});
        c.setText(text);
        QCOMPARE(c.buildDisplay().highlighted, highlighted);
        RichTextEditingController off(QStringLiteral("abcd"));
        QVERIFY(!off.buildDisplay().highlighted);
    }

    void matchWordList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QList<int>>("ranges"); // start, end pairs in order

        QTest::newRow("ab+bc over abc") << "abc" << QStringList{"ab", "bc"} << QList<int>{0, 2};
        QTest::newRow("bc+ab over abc") << "abc" << QStringList{"bc", "ab"} << QList<int>{0, 2};
        QTest::newRow("aa in aaaa") << "aaaa" << QStringList{"aa"} << QList<int>{0, 2, 2, 4};
        QTest::newRow("aa in aaa") << "aaa" << QStringList{"aa"} << QList<int>{0, 2};
        QTest::newRow("same start: the earlier word wins")
            << "abcd" << QStringList{"ab", "abc"} << QList<int>{0, 2};
        QTest::newRow("same start, other order") << "abcd" << QStringList{"abc", "ab"} << QList<int>{0, 3};
        QTest::newRow("nested word dropped") << "xabcx" << QStringList{"abc", "b"} << QList<int>{1, 4};
        QTest::newRow("empty and repeated words")
            << "敏感词和敏感" << QStringList{"", "敏感", "敏感"} << QList<int>{0, 2, 4, 6};
        QTest::newRow("suffix chain")
            << "she his hers" << QStringList{"he", "she", "his", "hers"} << QList<int>{0, 3, 4, 7, 8, 10};
        QTest::newRow("none") << "abc" << QStringList{"x"} << QList<int>{};
        QTest::newRow("surrogate pairs by code unit")
            << QString::fromUtf8("a😀b😀") << QStringList{QString::fromUtf8("😀")} << QList<int>{1, 3, 4, 6};
    }
    void matchWordList() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(QList<int>, ranges);
        const auto out =
            RichTextAnnotation::matchWordList(text, sensitiveStyle, AnnotationType::sensitive, words);
        QList<int> got;
        for (int i = 0; i < out.size(); ++i) {
            got << out[i].range.start << out[i].range.end;
            QCOMPARE(out[i].index, i);
            QCOMPARE(out[i].type, AnnotationType::sensitive);
        }
        QCOMPARE(got, ranges);
    }

    // The one-pass matcher against the word-by-word scan it replaces, on random texts.
    void matchWordListAgreesWithScan() {
        QRandomGenerator rng(7);
        const QString alphabet = QStringLiteral("abc敏感");
        auto randomText = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += alphabet[int(rng.bounded(alphabet.size()))];
            return s;
        };
        for (int round = 0; round < 200; ++round) {
            const QString text = randomText(40);
            QStringList words;
            for (int i = 0; i < 5; ++i)
                words << randomText(1 + int(rng.bounded(3)));
            Annotations expected;
            for (const QString& w : words) {
                for (qsizetype at = text.indexOf(w); at >= 0; at = text.indexOf(w, at + w.size()))
                    expected.push_back(
                        {AnnotationType::sensitive, {int(at), int(at + w.size())}, std::nullopt, -1});
            }
            std::stable_sort(expected.begin(), expected.end());
            QList<int> want;
            int keptEnd = -1;
            for (const auto& a : expected) {
                if (a.range.start < keptEnd)
                    continue;
                keptEnd = a.range.end;
                want << a.range.start << a.range.end;
            }
            QList<int> got;
            for (const auto& a :
                 RichTextAnnotation::matchWordList(text, std::nullopt, AnnotationType::sensitive, words))
                got << a.range.start << a.range.end;
            QCOMPARE(got, want);
        }
    }

    // The paragraphs an edit touched, in the new text and in the old: whole paragraphs, never
    // more than the edit reached, at the first and last paragraph too.
    void changedParagraphs_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("beforeEnd");
        QTest::addColumn<int>("afterEnd");
        QTest::newRow("typing mid paragraph") << "ab\ncd\nef"
                                              << "ab\ncXd\nef" << 3 << 5 << 6;
        QTest::newRow("in the first paragraph") << "ab\ncd"
                                                << "b\ncd" << 0 << 2 << 1;
        QTest::newRow("in the last, no break after it") << "ab\ncd"
                                                        << "ab\ncde" << 3 << 5 << 6;
        QTest::newRow("joining two paragraphs") << "ab\ncd\nef"
                                                << "ab\ncdef" << 3 << 8 << 7;
        QTest::newRow("breaking one in two") << "ab\ncdef"
                                             << "ab\ncd\nef" << 3 << 7 << 8;
        QTest::newRow("a new paragraph at the end") << "ab\n"
                                                    << "ab\nc" << 3 << 3 << 4;
        QTest::newRow("nothing changed") << "ab\ncd"
                                         << "ab\ncd" << 3 << 5 << 5;
    }
    void changedParagraphs() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, from);
        QFETCH(int, beforeEnd);
        QFETCH(int, afterEnd);
        const TextSpan::Paragraphs span = TextSpan::changedParagraphs(before, after);
        QCOMPARE(span.from, qsizetype(from));
        QCOMPARE(span.beforeEnd, qsizetype(beforeEnd));
        QCOMPARE(span.afterEnd, qsizetype(afterEnd));
        // Outside the paragraphs the two texts agree.
        QCOMPARE(before.left(from), after.left(from));
        QCOMPARE(before.mid(beforeEnd), after.mid(afterEnd));
    }

    // An editor that made an edit knows which stretch it replaced: the change found around it is
    // the one a walk over both texts finds, also where the typed characters repeat their
    // neighbours (the texts then agree past the edit) and over more than a block of 256.
    void changeAroundAnEditAgreesWithTheWalk() {
        QRandomGenerator rng(29);
        for (int round = 0; round < 3000; ++round) {
            const QString alphabet = round % 2 ? QStringLiteral("a") : QStringLiteral("ab\n敏");
            auto randomText = [&](int n) {
                QString s;
                for (int i = 0; i < n; ++i)
                    s += alphabet[int(rng.bounded(alphabet.size()))];
                return s;
            };
            const QString before = randomText(int(rng.bounded(round % 3 ? 40 : 700)));
            const int from = int(rng.bounded(int(before.size()) + 1));
            const int to = from + int(rng.bounded(int(before.size()) - from + 1));
            const QString inserted = randomText(int(rng.bounded(4)));
            const QString after = before.left(from) + inserted + before.mid(to);
            const TextSpan::Change walked = TextSpan::compare(before, after);
            const TextSpan::Change around =
                TextSpan::compareAround(before, after, from, to, from + inserted.size());
            QVERIFY2(walked.prefix == around.prefix && walked.suffix == around.suffix,
                     qPrintable(QStringLiteral("%1|%2|%3: %4/%5 against %6/%7")
                                    .arg(before.size())
                                    .arg(from)
                                    .arg(to)
                                    .arg(walked.prefix)
                                    .arg(walked.suffix)
                                    .arg(around.prefix)
                                    .arg(around.suffix)));
        }
    }

    // After an edit only the touched paragraphs are searched again: the result must be the full
    // search's, for random edits (typing, deleting across paragraphs, pasting lines, joining
    // paragraphs) and for word lists with and without a line break in a word.
    void rematchAgreesWithFullMatch_data() {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("words within a paragraph") << QStringList{"ab", "b敏", "敏感", "a", "ca\rb"};
        QTest::newRow("a word over a line break") << QStringList{"ab", "b\na", "感"};
    }
    void rematchAgreesWithFullMatch() {
        QFETCH(QStringList, words);
        QRandomGenerator rng(13);
        const QString alphabet = QStringLiteral("abc敏感\n\r");
        auto randomText = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += alphabet[int(rng.bounded(alphabet.size()))];
            return s;
        };
        QString text = randomText(200);
        Annotations hits =
            RichTextAnnotation::matchWordList(text, sensitiveStyle, AnnotationType::sensitive, words);
        for (int round = 0; round < 2000; ++round) {
            const int at = int(rng.bounded(int(text.size()) + 1));
            const int removed = int(rng.bounded(std::min<int>(int(text.size()) - at, 12) + 1));
            QString next = text;
            next.replace(at, removed, randomText(int(rng.bounded(round % 50 == 0 ? 60 : 4))));
            if (next.isEmpty())
                next = randomText(5);
            const Annotations full =
                RichTextAnnotation::matchWordList(next, sensitiveStyle, AnnotationType::sensitive, words);
            const Annotations again = RichTextAnnotation::rematchWordList(text, hits, next, sensitiveStyle,
                                                                          AnnotationType::sensitive, words);
            QCOMPARE(again.size(), full.size());
            for (qsizetype i = 0; i < full.size(); ++i) {
                QVERIFY2(again[i].sameForm(full[i]),
                         qPrintable(again[i].toString() + " / " + full[i].toString()));
                QCOMPARE(again[i].index, full[i].index);
                QCOMPARE(again[i].type, full[i].type);
            }
            text = next;
            hits = again;
        }
    }

    // The runs of a stretch are the whole text's runs cut to that stretch: with layers whose
    // ranges follow each other (only those near the stretch are looked at) and with layers whose
    // ranges overlap or come out of order (all are).
    void displayOfStretchIsCutFromWhole_data() {
        QTest::addColumn<bool>("overlapping");
        QTest::newRow("ranges in order, some empty or touching") << false;
        QTest::newRow("ranges overlapping and out of order") << true;
    }
    void displayOfStretchIsCutFromWhole() {
        QFETCH(bool, overlapping);
        QRandomGenerator rng(5);
        const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        const int length = int(text.size());
        auto randomLayer = [&](AnnotationType type, const HighlightStyle& style) {
            Annotations list;
            if (overlapping) {
                // Long ranges starting close together, now and then one further back.
                for (int start = int(rng.bounded(4)); start < length - 1; start += 1 + int(rng.bounded(3))) {
                    const int from = rng.bounded(5) == 0 ? int(rng.bounded(start + 1)) : start;
                    const int end = std::min(length, from + 1 + int(rng.bounded(12)));
                    list << ann(type, from, end, style, int(list.size()));
                }
                return list;
            }
            for (int start = int(rng.bounded(4)); start < length - 1; start += int(rng.bounded(6))) {
                const int end = std::min(length, start + int(rng.bounded(6)));
                list << ann(type, start, end, style, int(list.size()));
                start = end;
            }
            return list;
        };
        for (int round = 0; round < 200; ++round) {
            RichTextEditingController c(text);
            c.changeCorrectionAnnotations(0, randomLayer(AnnotationType::correction, correctionStyle), true);
            c.changeSensitiveAnnotations(1, true, randomLayer(AnnotationType::sensitive, sensitiveStyle));
            c.changeSearchAnnotations(true, 2, randomLayer(AnnotationType::searchResult, searchStyle));
            const RichTextDisplay whole = c.buildDisplay();
            const int from = int(rng.bounded(length));
            const int to = from + int(rng.bounded(length - from + 1));
            std::vector<TextRun> cut;
            for (const TextRun& run : whole.runs) {
                const int start = std::max(run.start, from);
                const int end = std::min(run.start + run.length, to);
                if (start < end)
                    cut.push_back({start, end - start, run.style});
            }
            const RichTextDisplay part = c.buildDisplay(from, to);
            QCOMPARE(part.highlighted, whole.highlighted);
            QCOMPARE(describe(part.runs), describe(cut));
        }
    }

    // One layer with ranges in order (the sensitive words while the author types) gives the runs
    // the merge of all layers gives: checked against the same layer beside a search layer whose
    // only range is empty, which goes through the merge and adds nothing.
    void oneLayerGivesTheMergesRuns() {
        QRandomGenerator rng(11);
        const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        const int length = int(text.size());
        for (int round = 0; round < 300; ++round) {
            Annotations list;
            // Some ranges empty, some touching, now and then one continuing the same hit or
            // without a look of its own.
            for (int start = int(rng.bounded(4)); start < length - 1; start += int(rng.bounded(4))) {
                const int end = std::min(length, start + int(rng.bounded(6)));
                const int index =
                    !list.isEmpty() && rng.bounded(5) == 0 ? list.last().index : int(list.size());
                RichTextAnnotation a = ann(AnnotationType::sensitive, start, end, sensitiveStyle, index);
                if (rng.bounded(6) == 0)
                    a.style.reset();
                list << a;
                start = end;
            }
            const int current = int(rng.bounded(int(list.size()) + 1)) - 1;
            const int from = int(rng.bounded(length));
            const int to = from + int(rng.bounded(length - from + 1));
            RichTextEditingController alone(text);
            alone.changeSensitiveAnnotations(current, true, list);
            RichTextEditingController merged(text);
            merged.changeSensitiveAnnotations(current, true, list);
            merged.changeSearchAnnotations(
                true, -1, Annotations{ann(AnnotationType::searchResult, 0, 0, searchStyle, 0)});
            const RichTextDisplay expected = merged.buildDisplay(from, to);
            const RichTextDisplay shown = alone.buildDisplay(from, to);
            QCOMPARE(shown.highlighted, expected.highlighted);
            QCOMPARE(describe(shown.runs), describe(expected.runs));
        }
    }

    // The undo stack takes a step from the edit being handed out when the next value pushed is
    // the text that edit led to, and compares the texts otherwise: a program edit in between, a
    // copy of the same text, a push outside any edit. Popping gives every value back.
    void undoStepsFromEditsHandedOut() {
        QRandomGenerator rng(7);
        TextUndoStack stack;
        QList<QString> pushed;
        QString text = QStringLiteral("aaaa bbbb aaaa");
        for (int step = 0; step < 400; ++step) {
            QString next = text;
            const int at = int(rng.bounded(int(next.size()) + 1));
            if (rng.bounded(3) == 0 && !next.isEmpty())
                next.remove(std::min(at, int(next.size()) - 1), 1 + int(rng.bounded(3)));
            else
                next.insert(at, QString(1 + int(rng.bounded(3)), QChar(u'a' + int(rng.bounded(2)))));
            switch (rng.bounded(6)) {
            case 0: // a push outside any edit
                stack.push({text, {}, {}});
                break;
            case 1: // the same text, but not the one the last edit led to
                text = QString(text.constData(), text.size());
                [[fallthrough]];
            default: {
                const TextSpan::Remembered edit(text, next);
                if (rng.bounded(2) == 0)
                    edit.change();
                stack.push({text, {}, {}});
                if (rng.bounded(8) == 0 && !next.isEmpty())
                    next[0] = u'z'; // a program edit of the same length: not what the edit led to
                break;
            }
            }
            pushed << text;
            text = next;
        }
        for (qsizetype i = pushed.size() - 1; i >= 0; --i)
            QCOMPARE(stack.pop().text, pushed.at(i));
        QVERIFY(stack.isEmpty());
    }
};

QUILL_TEST_MAIN(TestRichTextEditingController)
#include "tst_rich_text_editing_controller.moc"
