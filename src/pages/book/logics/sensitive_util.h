#pragma once

#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QStringList>

#include <functional>

// The process-wide sensitive-word matcher with the built-in list, read once from the word list
// asset (one word per line).
class SensitiveUtil {
public:
    static SensitiveUtil& instance();
    static HighlightStyle sensitiveStyle();

    // Reads the asset's text; replaced in tests to count reads or feed other lists.
    using Reader = std::function<QString()>;
    void setReader(Reader reader);
    // Drops the cached list (tests).
    void resetCache() { builtIn_.clear(); }

    // The built-in words; a blank asset gives none and is read again next time.
    QStringList sensitiveList();
    // Own words first, then the built-in ones when asked for, each word at its first place only.
    QStringList wordList(const QStringList& ownWords, bool useBuiltIn);
    QList<RichTextAnnotation> detectSensitive(const QString& text, const QStringList& ownWords,
                                              bool useBuiltIn);

private:
    SensitiveUtil();
    Reader reader_;
    QStringList builtIn_;
};
