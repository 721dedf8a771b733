#pragma once

#include "entity/book_entity.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The book's text forms: the marker form that keeps a book's structure ("专用格式"), the plain
// form for people ("通用格式"), the short form of a set of chapters, and the readers that turn a
// text back into an unsaved book. Pure functions; they touch neither the database nor files.
class BookMarkerFormat {
public:
    static const QString bookInfoSection;    // "###书籍信息###"
    static const QString outlineSection;     // "###大纲内容###"
    static const QString chapterSection;     // "###章节内容###"
    static const QString untitledBookName;   // "未命名"
    static const QString brokenOutlineTitle; // "大纲标题解析异常"
    static const QString prefaceTitle;       // "序言"

    static QString writeBook(const BookEntity& book, bool withMarkers);
    // With markers each title line is "#C#" + title + "#C#".
    static QString writeChapters(const QList<ChapterPtr>& chapters, bool withMarkers = false);

    // Nothing for an empty text. Every entry gets a new id and no book or volume reference;
    // contents keep the trailing line feeds the lines gave them.
    static std::optional<BookEntity> read(const QString& text, bool isMarkerFormat);

    // White space as the text rules use it: Unicode White_Space plus U+FEFF (U+3000 included).
    static bool isWhiteSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }
    static QString trimmed(QStringView text);
    static QStringView trimmedLeft(QStringView text);
    static bool isBlank(QStringView text) { return trimmedLeft(text).isEmpty(); }
    static QString withoutTrailingLineFeeds(const QString& text);

    // The plain reader's chapter title lines: "第…章" at the start, digits followed by "、", or
    // digits alone, each after optional white space.
    static bool isPlainTitleLine(QStringView line);

    // The first `maxUnits` UTF-16 units; a surrogate pair is never split.
    static QString capped(const QString& text, qsizetype maxUnits);
};
