#pragma once

#include <QByteArray>
#include <QString>

// Reading the text out of Word documents and filling the export template. Both work on copies
// and touch nothing shared, so they run in short-lived workers. Neither throws: a failure gives
// an empty result and a reason in `error`.
class DocxUtil {
public:
    // What a single archive entry may inflate to. A document that claims more (or lies about its
    // size and then streams more) is refused rather than read into memory.
    static constexpr qint64 defaultMaxEntrySize = qint64(256) * 1024 * 1024;

    // The text of "word/document.xml" in the file at `path`: one line (ending in "\n") per line
    // of every paragraph that holds text runs. The runs of one paragraph join into one line, a
    // break element inside a paragraph ends a line, and paragraphs without runs leave nothing.
    static QString extractText(const QString& path, QString* error = nullptr,
                               qint64 maxEntrySize = defaultMaxEntrySize);
    // The same for the bytes of the document part itself (strict UTF-8 XML).
    static QString textOfDocumentXml(const QByteArray& xml, QString* error = nullptr);

    // A copy of the template archive whose content control tagged `tag` holds `text`, each of its
    // lines one text element separated by line breaks. Every other entry is carried over as it
    // is. Empty on failure (a template that is not a ZIP, has no document part, broken XML, or no
    // such control).
    static QByteArray fillTemplate(const QByteArray& templateBytes, const QString& text, const QString& tag,
                                   QString* error = nullptr);
};
