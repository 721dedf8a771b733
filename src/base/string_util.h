#pragma once

#include <QString>
#include <QStringView>

// The word count and a few small text rules.
class StringUtil {
public:
    static bool isNotEmpty(const QString& text) { return !text.isEmpty(); }

    // The word count of every chapter, outline and statistic: the number of UTF-16 code units once
    // line feeds, ideographic spaces (U+3000) and plain spaces are left out. Everything else counts,
    // carriage returns and tabs included; a character outside the BMP counts 2.
    static qsizetype getTextContentCount(QStringView text);

    // The first n UTF-16 code units when the text is longer, else the text.
    static QString limitStringLength(const QString& text, qsizetype n);

    // `text` when it has at most `max` UTF-16 code units, else its first `max` (one less rather than
    // half a surrogate pair) followed by "…": a text from outside, cut before anything measures or
    // lays it out, since that costs time in its whole length however little of it is drawn.
    static QString cut(const QString& text, qsizetype max);

    // The text without its trailing "\n" characters.
    static QString removeEndChar(const QString& text);

    // For 11 characters or more, positions 3 to 7 become "*****"; a shorter text is unchanged.
    static QString concealMobile(const QString& text);
};
