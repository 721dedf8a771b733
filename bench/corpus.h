#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Deterministic stand-ins for an author's books: Chinese-like prose from a fixed seed, with
// paragraphs indented by two ideographic spaces, sentence and clause punctuation, dialogue in
// quotation marks, now and then a number or a Latin word, and a line feed after every paragraph.
// The same arguments give the same text on every machine, so benchmark runs compare.
struct CorpusChapter {
    QString title;
    QString content;
};

struct CorpusBook {
    QString name;
    QList<CorpusChapter> chapters;
    qsizetype characters() const;
};

class Corpus {
public:
    static constexpr std::uint64_t defaultSeed = 0x51a1c0de5eedULL;

    // A chapter body of exactly `characters` UTF-16 units.
    static QString text(qsizetype characters, std::uint64_t seed = defaultSeed);
    // `count` short words (2 to 4 units) cut from a text of the same kind, so that some occur.
    static QStringList words(int count, std::uint64_t seed = defaultSeed + 1);
    // A book of `chapters` chapters of `charactersPerChapter` units each.
    static CorpusBook book(int chapters, qsizetype charactersPerChapter, std::uint64_t seed = defaultSeed);
};
