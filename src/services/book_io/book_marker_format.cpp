/*
 * Turns a book into text and text back into a book, in a marked form and in a plain one. Reading
 * goes through read, which makes line ends uniform, splits the text into views and hands them to
 * one of two line-by-line state machines; the finished book is then capped. The marked reader
 * depends on section lines coming in the order writeBook emits them, while the plain reader
 * guesses structure from title lines. Both append content to the entry opened last, so line order
 * alone decides where a line belongs.
 */
#include "services/book_io/book_marker_format.h"

#include "base/id_util.h"
#include "base/string_util.h"

#include <algorithm>
#include <type_traits>
#include <variant>

const QString BookMarkerFormat::bookInfoSection = QStringLiteral("###书籍信息###");
const QString BookMarkerFormat::outlineSection = QStringLiteral("###大纲内容###");
const QString BookMarkerFormat::chapterSection = QStringLiteral("###章节内容###");
const QString BookMarkerFormat::untitledBookName = QStringLiteral("未命名");
const QString BookMarkerFormat::brokenOutlineTitle = QStringLiteral("大纲标题解析异常");
const QString BookMarkerFormat::prefaceTitle = QStringLiteral("序言");

namespace {

const QString kNameLabel = QStringLiteral("书名：");
const QString kAuthorLabel = QStringLiteral("作者：");
const QString kTagLabel = QStringLiteral("简介：");
const QString kQuickInputLabel = QStringLiteral("快捷输入：");
// The three marks are each three UTF-16 units long, and the bare offsets 3 and 6 in the header
// checks and in readMarkerLines rely on that. A mark of another length means changing those
// numbers too.
const QString kOutlineMark = QStringLiteral("#O#");
const QString kChapterMark = QStringLiteral("#C#");
const QString kVolumeMark = QStringLiteral("#V#");
const QString kVolumeSeparator = QStringLiteral("#C# | #V#");

constexpr qsizetype kTitleCap = 40;
constexpr qsizetype kTagCap = 120;

// The title patterns were written with "." in mind, which matches anything but a line
// terminator; a lone CR or a Unicode line separator inside a line therefore breaks a match.
bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

bool hasNoTerminator(QStringView s) {
    for (const QChar c : s) {
        if (isLineTerminator(c))
            return false;
    }
    return true;
}

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// "#O#" title "#O#" digits, with at least one character of title.
bool isOutlineHeader(QStringView line) {
    if (!line.startsWith(kOutlineMark))
        return false;
    // Scanning digits from the end leaves the title free to hold digits itself. "#O#Plot#O#12" has
    // 12 units, so digitsStart stops at 10, head is "#O#Plot#O#" and the checked title is the 4
    // units from index 3.
    qsizetype digitsStart = line.size();
    while (digitsStart > 0 && isAsciiDigit(line[digitsStart - 1]))
        --digitsStart;
    if (digitsStart == line.size())
        return false;
    const QStringView head = line.left(digitsStart);
    // The size test comes first because the two marks could otherwise share a "#": "#O#O#1" has
    // the head "#O#O#", which both starts and ends with the mark but is only 5 units, below the
    // required 7.
    return head.size() >= 2 * kOutlineMark.size() + 1 && head.endsWith(kOutlineMark) &&
           hasNoTerminator(head.mid(3, head.size() - 6));
}

// "#C#", at least one character, then "#C#"; the rest of the line is free.
bool isChapterHeader(QStringView line) {
    if (!line.startsWith(kChapterMark))
        return false;
    // Starting the search at index 4 forces at least one title character, so "#C##C#" is not a
    // header.
    const qsizetype close = line.indexOf(kChapterMark, kChapterMark.size() + 1);
    return close >= 0 && hasNoTerminator(line.mid(3, close - 3));
}

// Where "#C# | #V#" splits a volume chapter header "#C#" T "#C# | #V#" V "#V#" (T and V at
// least one character each), or -1. The first separator that fits wins, so a " | " inside a
// title stays in it. Linear in the line: the title fits while no terminator comes before the
// separator, the volume while none comes after it.
qsizetype volumeSeparatorIndex(QStringView line) {
    if (!line.startsWith(kChapterMark) || !line.endsWith(kVolumeMark))
        return -1;
    const qsizetype volumeEnd = line.size() - kVolumeMark.size();
    qsizetype firstTerminator = line.size();
    qsizetype lastTerminator = -1;
    for (qsizetype i = kChapterMark.size(); i < line.size(); ++i) {
        if (isLineTerminator(line[i])) {
            firstTerminator = std::min(firstTerminator, i);
            lastTerminator = i;
        }
    }
    // In "#C#One#C# | #V#Two#V#" the separator is found at 6, the volume starts at 15 and ends at
    // 18, so 6 is returned. The caller adds 3 to keep the closing chapter mark on the left, and 6
    // to start the right part at "#V#".
    for (qsizetype at = line.indexOf(kVolumeSeparator, kChapterMark.size() + 1); at >= 0;
         at = line.indexOf(kVolumeSeparator, at + 1)) {
        const qsizetype volumeStart = at + kVolumeSeparator.size();
        // Both conditions can only get worse for a separator further right: the volume gets
        // shorter and the early terminator stays in front of it. Giving up here is therefore
        // final.
        if (volumeEnd - volumeStart < 1 || firstTerminator < at)
            return -1;
        if (lastTerminator < volumeStart)
            return at;
    }
    return -1;
}

QString removedAll(QStringView text, const QString& what) {
    QString out = text.toString();
    out.remove(what);
    return out;
}

ChapterPtr newEntry(const QString& title, qint64 type, qint64 sort) {
    return std::make_shared<ChapterEntity>(
        ChapterEntity::newChapter(QString(), IDUtil::getId(), sort, title, type));
}

void appendLine(QString& content, QStringView line) {
    content += line;
    content += QLatin1Char('\n');
}

qint64 outlineType(const QString& text) {
    bool ok = false;
    const qint64 type = text.toLongLong(&ok);
    // An overflowing number, or a kind the program does not know (0 would make a chapter of an
    // outline entry), becomes the catch-all kind.
    if (!ok || type < ChapterEntity::bookOutline || type > ChapterEntity::otherOutline)
        return ChapterEntity::otherOutline;
    return type;
}

void readMarkerLines(const QList<QStringView>& lines, BookEntity& book) {
    // These flags are separate rather than one state. The outline section line closes the info
    // section and the chapter section line closes the outlines, while chapters stays set to the
    // end once it is set.
    bool info = false;
    bool outlines = false;
    bool chapters = false;
    QString currentVolume;
    qint64 outlineCounter = 0;
    qint64 volumeCounter = 0;
    qint64 looseCounter = 0;

    for (const QStringView line : lines) {
        if (line == BookMarkerFormat::bookInfoSection) {
            info = true;
            continue;
        }
        if (line == BookMarkerFormat::outlineSection) {
            outlines = true;
            info = false;
            continue;
        }
        if (line == BookMarkerFormat::chapterSection) {
            chapters = true;
            outlines = false;
            continue;
        }

        if (info) {
            // A line can feed several sections while the info section is left open.
            const auto take = [&](const QString& label, QString& field) {
                // A label that never appears leaves its field alone, which is how the default name
                // set by read survives. If a label appears on several lines, the last one wins.
                if (line.startsWith(label))
                    field = BookMarkerFormat::trimmed(removedAll(line, label));
            };
            QString name = book.name;
            take(kNameLabel, name);
            book.name = name;
            take(kAuthorLabel, book.author);
            take(kTagLabel, book.tag);
            take(kQuickInputLabel, book.quickInput);
        }

        if (outlines) {
            if (isOutlineHeader(line)) {
                ++outlineCounter;
                // A proper header splits into exactly three pieces: "#O#Plot#O#3" gives an empty
                // string, "Plot" and "3". A title that contains the mark itself gives more pieces,
                // and the entry then gets the placeholder title but still collects its content
                // lines.
                const QStringList pieces = line.toString().split(kOutlineMark);
                if (pieces.size() == 3)
                    book.outlineList << newEntry(pieces[1], outlineType(pieces[2]), outlineCounter);
                else
                    book.outlineList << newEntry(BookMarkerFormat::brokenOutlineTitle,
                                                 ChapterEntity::otherOutline, outlineCounter);
            } else if (!book.outlineList.isEmpty()) {
                // Lines ahead of the first outline header have no entry to go to and are dropped.
                appendLine(book.outlineList.last()->content, line);
            }
        }

        if (chapters) {
            if (isChapterHeader(line)) {
                const qsizetype separator = volumeSeparatorIndex(line);
                if (separator >= 0) {
                    const QString title = removedAll(line.left(separator + 3), kChapterMark);
                    currentVolume = removedAll(line.mid(separator + 6), kVolumeMark);
                    // Only the last volume is compared, so consecutive chapters naming the same
                    // volume share it, while a title that returns after a different volume starts
                    // a second one. A loose chapter in between does not split a volume, because
                    // volumeList is unchanged by it.
                    if (book.volumeList.isEmpty() || book.volumeList.last()->title != currentVolume) {
                        auto volume = std::make_shared<VolumeEntity>();
                        volume->id = IDUtil::getId();
                        volume->title = currentVolume;
                        volume->sort = ++volumeCounter;
                        book.volumeList << volume;
                    }
                    QList<ChapterPtr>& list = book.volumeList.last()->chapterList;
                    // Chapters are numbered from 1 inside each volume; loose chapters and volumes
                    // have counters of their own.
                    const qint64 sort = list.isEmpty() ? 1 : list.last()->sort + 1;
                    list << newEntry(title, ChapterEntity::chapterType, sort);
                } else {
                    // The whole line minus its chapter marks becomes the title, so text after the
                    // closing mark is kept: "#C#One#C# x" gives "One x".
                    book.chapterList << newEntry(removedAll(line, kChapterMark), ChapterEntity::chapterType,
                                                 ++looseCounter);
                    // currentVolume also steers the content lines: not empty sends them to the
                    // last volume's last chapter, empty to the last loose chapter. Without this
                    // reset, the text of a loose chapter would be added to the volume chapter
                    // before it.
                    currentVolume.clear();
                }
            } else if (!currentVolume.isEmpty()) {
                if (!book.volumeList.isEmpty() && !book.volumeList.last()->chapterList.isEmpty())
                    appendLine(book.volumeList.last()->chapterList.last()->content, line);
            } else if (!book.chapterList.isEmpty()) {
                appendLine(book.chapterList.last()->content, line);
            }
        }
    }
}

// The variables themselves are the state: a non-empty title means a chapter is open, a non-empty
// nameCandidate means the preface is being collected. The lines "《Dawn》", "intro", "1、Start",
// "text" give the name "Dawn", a preface chapter with sort 1 and the chapter "1、Start" with sort
// 2.
void readPlainLines(const QList<QStringView>& lines, BookEntity& book) {
    QString nameCandidate;
    QString preface;
    QString title;
    QString content;
    qint64 stored = 0;

    const auto store = [&](const QString& chapterTitle, const QString& chapterContent) {
        book.chapterList << newEntry(chapterTitle, ChapterEntity::chapterType, ++stored);
        book.chapterList.last()->content = BookMarkerFormat::withoutTrailingLineFeeds(chapterContent);
    };

    for (const QStringView line : lines) {
        if (BookMarkerFormat::isPlainTitleLine(line)) {
            // The candidate becomes the book's name only when a title line turns up; until then
            // the book keeps the name read gave it. Clearing it, and the preface below, makes this
            // happen at the first title line only.
            if (!nameCandidate.isEmpty()) {
                book.name = nameCandidate;
                nameCandidate.clear();
            }
            if (!preface.isEmpty()) {
                store(BookMarkerFormat::prefaceTitle, preface);
                preface.clear();
            }
            if (!title.isEmpty())
                store(title, content);
            // A line accepted by isPlainTitleLine has something besides white space, so the
            // trimmed title cannot be empty and works as the sign of an open chapter.
            title = BookMarkerFormat::trimmed(line);
            content.clear();
        } else if (!title.isEmpty()) {
            appendLine(content, line);
        } else if (!nameCandidate.isEmpty()) {
            appendLine(preface, line);
        } else {
            // Empty lines leave the candidate empty, so the next line gets its turn: the first
            // line with anything left after the book title marks are removed is taken.
            nameCandidate = line.toString();
            nameCandidate.remove(QChar(0x300A));
            nameCandidate.remove(QChar(0x300B));
        }
    }
    if (!preface.isEmpty())
        store(BookMarkerFormat::prefaceTitle, preface);
    // The last chapter is kept even without a title: a text without title lines still gives
    // the user its words.
    store(title, content);
}

// Runs after parsing, so volumes are told apart by their full titles; two that differ only after
// unit 40 stay separate although their stored titles match. Outline titles and the quick input are
// not shortened here.
void applyCaps(BookEntity& book) {
    book.name = BookMarkerFormat::capped(book.name, kTitleCap);
    book.author = BookMarkerFormat::capped(book.author, kTitleCap);
    book.tag = BookMarkerFormat::capped(book.tag, kTagCap);
    for (const ChapterPtr& chapter : std::as_const(book.chapterList))
        chapter->title = BookMarkerFormat::capped(chapter->title, kTitleCap);
    for (const VolumePtr& volume : std::as_const(book.volumeList)) {
        volume->title = BookMarkerFormat::capped(volume->title, kTitleCap);
        for (const ChapterPtr& chapter : std::as_const(volume->chapterList))
            chapter->title = BookMarkerFormat::capped(chapter->title, kTitleCap);
    }
}

// The result only sizes a reserve call, so the 16 units per entry for marks and line feeds may be
// rough without affecting the text. Null entries count nothing, as the writers skip them.
qsizetype contentSize(const QList<ChapterPtr>& list) {
    qsizetype size = 0;
    for (const ChapterPtr& chapter : list) {
        if (chapter)
            size += chapter->title.size() + chapter->content.size() + 16;
    }
    return size;
}

} // namespace

QString BookMarkerFormat::trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// The result points into the caller's text and must not outlive it, unlike trimmed, which returns
// a copy.
QStringView BookMarkerFormat::trimmedLeft(QStringView text) {
    qsizetype begin = 0;
    while (begin < text.size() && isWhiteSpace(text[begin]))
        ++begin;
    return text.mid(begin);
}

QString BookMarkerFormat::withoutTrailingLineFeeds(const QString& text) {
    return StringUtil::removeEndChar(text);
}

QString BookMarkerFormat::capped(const QString& text, qsizetype maxUnits) {
    if (text.size() <= maxUnits)
        return text;
    // text[cut] below is in range because the text is longer than maxUnits. With a limit of 40 and
    // a pair at indexes 39 and 40, cut drops to 39 and the whole pair goes.
    qsizetype cut = maxUnits;
    // Half a character would be stored as a replacement character.
    if (cut > 0 && text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    return text.left(cut);
}

bool BookMarkerFormat::isPlainTitleLine(QStringView line) {
    const QStringView rest = trimmedLeft(line);
    if (rest.isEmpty())
        return false;
    if (rest[0] == QChar(0x7B2C)) { // 第, then at least one character, then 章
        qsizetype limit = 1;
        while (limit < rest.size() && !isLineTerminator(rest[limit]))
            ++limit;
        // Searching from index 2 demands a character in between: "第1章" matches with close at 2,
        // "第章" does not. The limit rejects a 章 that comes only after a line terminator.
        const qsizetype close = rest.indexOf(QChar(0x7AE0), 2);
        return close >= 0 && close < limit;
    }
    qsizetype digits = 0;
    while (digits < rest.size() && isAsciiDigit(rest[digits]))
        ++digits;
    if (digits == 0)
        return false;
    // "12" and "12、Rain" are titles, "12 Rain" is not. Only leading white space was skipped, so
    // "12" followed by a space fails as well.
    return digits == rest.size() || rest[digits] == QChar(0x3001); // 、
}

QString BookMarkerFormat::writeBook(const BookEntity& book, bool withMarkers) {
    QString out;
    qsizetype estimate = contentSize(book.chapterList) + contentSize(book.outlineList) + 256;
    for (const VolumePtr& volume : book.volumeList) {
        if (volume)
            estimate += contentSize(volume->chapterList) + 8 * volume->title.size() + 32;
    }
    out.reserve(estimate);
    // The parts are views, and temporaries such as the QString::number result live until the call
    // ends, which is long enough because they are copied into out at once. An empty list writes a
    // blank line.
    const auto line = [&out](std::initializer_list<QStringView> parts) {
        for (const QStringView part : parts)
            out += part;
        out += QLatin1Char('\n');
    };

    if (withMarkers) {
        line({bookInfoSection});
        line({kNameLabel, book.name});
        line({kAuthorLabel, book.author});
        line({kTagLabel, book.tag});
        line({kQuickInputLabel, book.quickInput});
        // Written even when there are no outlines, because this line is what closes the info
        // section for the reader. Without it, a chapter line starting with one of the labels would
        // overwrite a field of the book.
        line({outlineSection});
        for (const ChapterPtr& outline : book.outlineList) {
            if (!outline)
                continue;
            line({kOutlineMark, outline->title, kOutlineMark, QString::number(outline->type)});
            line({outline->content});
        }
        line({chapterSection});
    } else {
        line({u"《", book.name, u"》"});
        // The plain reader knows no labels: read back, this line and what follows go into the
        // preface until a line passes isPlainTitleLine.
        line({kAuthorLabel, book.author});
        line({});
        for (const ChapterPtr& outline : book.outlineList) {
            if (!outline)
                continue;
            line({outline->title});
            line({outline->content});
        }
    }

    for (const BookItem& item : book.itemList()) {
        std::visit(
            [&](const auto& entry) {
                if (!entry)
                    return;
                // The choice must be made at compile time, since the visitor is instantiated for
                // each pointer type and chapterList is used only in the volume branch. The decay
                // strips the const reference that would make the comparison fail.
                if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, VolumePtr>) {
                    for (const ChapterPtr& chapter : entry->chapterList) {
                        if (!chapter)
                            continue;
                        // The volume has no line of its own; its title is repeated with each
                        // chapter and the reader regroups them. A volume without chapters
                        // therefore writes nothing.
                        if (withMarkers)
                            line({kChapterMark, chapter->title, kVolumeSeparator, entry->title, kVolumeMark});
                        else
                            line({chapter->title, u" | ", entry->title});
                        line({chapter->content});
                    }
                } else {
                    if (withMarkers)
                        line({kChapterMark, entry->title, kChapterMark});
                    else
                        line({entry->title});
                    line({entry->content});
                }
            },
            item);
    }
    return out;
}

// Emits title and content lines without any section line, whereas the marker reader takes chapters
// only after chapterSection.
QString BookMarkerFormat::writeChapters(const QList<ChapterPtr>& chapters, bool withMarkers) {
    QString out;
    out.reserve(contentSize(chapters));
    for (const ChapterPtr& chapter : chapters) {
        if (!chapter)
            continue;
        if (withMarkers)
            out += kChapterMark + chapter->title + kChapterMark;
        else
            out += chapter->title;
        out += QLatin1Char('\n');
        out += chapter->content;
        out += QLatin1Char('\n');
    }
    return out;
}

std::optional<BookEntity> BookMarkerFormat::read(const QString& input, bool isMarkerFormat) {
    if (input.isEmpty())
        return std::nullopt;
    QString text = input;
    // Pairs must go before lone CRs; in the other order each CRLF would become two line feeds and
    // add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Old Mac files end their lines with a lone CR.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The views point into text, which must stay unchanged until the readers are done. Text ending
    // in a line feed yields one last empty line, which the marker reader appends to the open entry
    // as one more line feed.
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));

    BookEntity book;
    book.id = IDUtil::getId();
    book.name = untitledBookName;
    book.groupId = QString();
    if (isMarkerFormat)
        readMarkerLines(lines, book);
    else
        readPlainLines(lines, book);
    applyCaps(book);
    return book;
}
