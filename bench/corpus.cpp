/*
 * Generates pseudo-random Chinese-like prose whose content depends only on the arguments. Text is
 * built bottom up: paragraphs append sentences, sentences append clauses of words, and all of them
 * draw from one generator passed by reference. The order of draws is therefore part of the output:
 * adding, removing or reordering one changes the text that follows it for the same seed. Books and
 * word lists are both cut from this same text.
 */
#include "corpus.h"

namespace {

// splitmix64: tiny, fast and identical everywhere (the standard distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    bool chance(int percent) { return int(next() % 100) < percent; }

private:
    std::uint64_t state_;
};

// Frequent characters of modern prose; most of a text is drawn from these.
const QString& common() {
    static const QString chars = QStringLiteral(
        "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对"
        "小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动"
        "方"
        "期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感见明问力理尔点文几定本"
        "公"
        "特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫再书部水像眼等体却加电主界门利海"
        "受"
        "听表德少克代员许稜先口由死安写性马光白或住难望教命花结乐色更拉东神记处让母父应直字场平报友关放至张认"
        "接"
        "告入笑内英军候民岁往何度山觉路带万男边风解叫任金快原吃妈变通师立象数四失满战远格士音轻目条呢病始达深"
        "完"
        "今提求清王化空业思切怎非找片罗钱紧衣吗拿青简剑城雨夜灯窗楼院墙河桥船云雪春秋冬夏江湖侠客");
    return chars;
}

// Every value in this range fits one UTF-16 unit, so no surrogate pairs arise.
QChar rareCharacter(Rng& rng) {
    // Anywhere in the main CJK block: names, places and the occasional uncommon word.
    return QChar(char16_t(0x4e00 + rng.between(0, 0x9fa5 - 0x4e00)));
}

void appendWord(QString& out, Rng& rng) {
    static const QString latin[] = {QStringLiteral("OK"), QStringLiteral("Wi-Fi"), QStringLiteral("A4"),
                                    QStringLiteral("KTV"), QStringLiteral("DNA")};
    // Out of 1000 rolls, 4 give a number, 2 a Latin word, 54 a rare character and the other 940 a
    // common one.
    const int roll = rng.between(0, 999);
    if (roll < 4) {
        out += QString::number(rng.between(1, 2048));
    } else if (roll < 6) {
        out += QLatin1Char(' ') + latin[rng.between(0, 4)] + QLatin1Char(' ');
    } else if (roll < 60) {
        out += rareCharacter(rng);
    } else {
        const QString& chars = common();
        // Squaring skews the draw toward the front of the list, as real frequencies are skewed.
        const std::uint64_t r = rng.next() % 4096;
        // With a list of 500, the divisor is 33554, so r = 2048 gives index 125: half the draws
        // land in the first quarter. Rounding the divisor down cannot push the index past the end
        // while the list stays far shorter than 8191, the gap between 4096² and 4095².
        out += chars.at(qsizetype((r * r) / (4096ULL * 4096ULL / std::uint64_t(chars.size()))));
    }
}

void appendSentence(QString& out, Rng& rng) {
    const int clauses = rng.between(1, 4);
    for (int c = 0; c < clauses; ++c) {
        const int words = rng.between(3, 14);
        for (int w = 0; w < words; ++w)
            appendWord(out, rng);
        if (c + 1 < clauses)
            out += rng.chance(85) ? QStringLiteral("，") : QStringLiteral("、");
    }
    // The full stop is repeated to weight it: it ends half of the sentences.
    static const QString ends[] = {QStringLiteral("。"), QStringLiteral("。"), QStringLiteral("。"),
                                   QStringLiteral("！"), QStringLiteral("？"), QStringLiteral("……")};
    out += ends[rng.between(0, 5)];
}

void appendParagraph(QString& out, Rng& rng) {
    out += QStringLiteral("　　");
    const bool dialogue = rng.chance(30);
    if (dialogue)
        out += QStringLiteral("“");
    const int sentences = rng.between(1, 6);
    for (int s = 0; s < sentences; ++s)
        appendSentence(out, rng);
    if (dialogue)
        out += QStringLiteral("”");
    out += QLatin1Char('\n');
}

} // namespace

qsizetype CorpusBook::characters() const {
    qsizetype total = 0;
    for (const auto& chapter : chapters)
        total += chapter.content.size();
    return total;
}

QString Corpus::text(qsizetype characters, std::uint64_t seed) {
    Rng rng(seed);
    QString out;
    out.reserve(characters + 512);
    while (out.size() < characters)
        appendParagraph(out, rng);
    // The last paragraph usually overshoots, so the text may stop mid-sentence, without a closing
    // quote or line feed.
    out.truncate(characters);
    return out;
}

CorpusBook Corpus::book(int chapters, qsizetype charactersPerChapter, std::uint64_t seed) {
    CorpusBook book;
    book.name = QStringLiteral("书%1").arg(seed % 1000);
    book.chapters.reserve(chapters);
    Rng seeds(seed);
    // Each chapter takes the next seed, so a longer book with the same seed and chapter length
    // starts with the same chapters.
    for (int i = 0; i < chapters; ++i)
        book.chapters.append({QStringLiteral("第%1章").arg(i + 1), text(charactersPerChapter, seeds.next())});
    return book;
}

QStringList Corpus::words(int count, std::uint64_t seed) {
    const QString source = text(20000, seed);
    QStringList out;
    // Steps of 7 make the cut lengths cycle through 2, 3 and 4. Trimming can leave nothing of an
    // indent or line feed, so the loop counts the words kept, not the cuts.
    for (int i = 0; out.size() < count; i += 7) {
        const QString word = source.mid(i % (source.size() - 6), 2 + i % 3).trimmed();
        if (!word.isEmpty())
            out << word;
    }
    return out;
}
