/*
 * Builds a word list from the caller's own words and a lazily read built-in list, and hands it to
 * the annotation matcher together with the highlight style. The built-in list is cached after the
 * first non-blank read, until the reader is replaced or the cache is dropped.
 */
#include "pages/book/logics/sensitive_util.h"

#include <QFile>
#include <QSet>

namespace {
QString readAsset() {
    QFile file(QStringLiteral(":/assets/other/sensitive"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

SensitiveUtil::SensitiveUtil()
    : reader_(readAsset) {}

SensitiveUtil& SensitiveUtil::instance() {
    static SensitiveUtil util;
    return util;
}

HighlightStyle SensitiveUtil::sensitiveStyle() {
    HighlightStyle style;
    QColor orange = RichTextEditingController::sensitiveColor();
    // An alpha of 89 out of 255 is about 35 percent opacity, so the text stays readable through
    // the mark.
    orange.setAlpha(89);
    style.background = orange;
    return style;
}

void SensitiveUtil::setReader(Reader reader) {
    // An empty reader restores the asset reader. The cache is cleared as well, or the old reader's
    // words would go on being served.
    reader_ = reader ? std::move(reader) : Reader(readAsset);
    builtIn_.clear();
}

QStringList SensitiveUtil::sensitiveList() {
    if (!builtIn_.isEmpty())
        return builtIn_;
    QString text = reader_();
    if (text.trimmed().isEmpty())
        return {};
    // Without this, each word of a file with Windows line ends would keep a trailing carriage
    // return and fail to match ordinary text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    builtIn_ = text.split(u'\n');
    return builtIn_;
}

QStringList SensitiveUtil::wordList(const QStringList& ownWords, bool useBuiltIn) {
    QStringList words;
    QSet<QString> seen;
    auto add = [&](const QStringList& list) {
        for (const QString& w : list) {
            // Empty lines match nothing; leaving them out keeps the list short.
            if (!w.isEmpty() && !seen.contains(w)) {
                seen.insert(w);
                words << w;
            }
        }
    };
    // Own words go in first and keep their place: own "b" with built-in "a", "b" gives "b", "a".
    add(ownWords);
    if (useBuiltIn)
        add(sensitiveList());
    return words;
}

QList<RichTextAnnotation> SensitiveUtil::detectSensitive(const QString& text, const QStringList& ownWords,
                                                         bool useBuiltIn) {
    return RichTextAnnotation::matchWordList(text, sensitiveStyle(), AnnotationType::sensitive,
                                             wordList(ownWords, useBuiltIn));
}
