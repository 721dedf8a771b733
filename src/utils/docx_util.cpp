/*
 * Reads the text out of a docx archive and builds a new docx by filling a tagged content control
 * in a template. Both directions go through the main document part, which is unpacked under a size
 * limit, decoded as strict UTF-8 and walked as an XML token stream. Extraction collects lines
 * paragraph by paragraph; filling copies the tokens and swaps one control's content, then packs
 * all parts again. Both use the same line rule, one line per break, so filled text can be read
 * back. Functions that fail return an empty result and put the reason in the optional `error`.
 */
#include "utils/docx_util.h"

#include "utils/text_codec_util.h"

#include <QBuffer>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <vector>

namespace {

const QString kDocumentPart = QStringLiteral("word/document.xml");

void setError(QString* error, const QString& why) {
    if (error)
        *error = why;
}

// Inflates the archive's current entry, refusing it once it passes `maxSize` bytes: the sizes in
// the archive's headers are not trusted.
bool readCurrentEntry(QuaZip& zip, qint64 maxSize, QByteArray* out, QString* error) {
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot open archive entry %1 (%2)")
                            .arg(zip.getCurrentFileName())
                            .arg(file.getZipError()));
        return false;
    }
    QByteArray data;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const qint64 n = file.read(chunk.data(), qint64(chunk.size()));
        if (n < 0) {
            setError(error, QStringLiteral("reading archive entry %1 failed").arg(zip.getCurrentFileName()));
            return false;
        }
        if (n == 0)
            break;
        // Checked before appending, so `data` never holds more than `maxSize` bytes; an entry of
        // exactly that size passes.
        if (qint64(data.size()) + n > maxSize) {
            setError(error, QStringLiteral("archive entry %1 inflates beyond %2 bytes")
                                .arg(zip.getCurrentFileName())
                                .arg(maxSize));
            return false;
        }
        data.append(chunk.data(), qsizetype(n));
    }
    // The checksum is verified on closing, so the error code is read only afterwards, and `out` is
    // set only once the entry has proved whole.
    file.close();
    if (file.getZipError() != UNZ_OK) {
        setError(error, QStringLiteral("archive entry %1 is damaged (%2)")
                            .arg(zip.getCurrentFileName())
                            .arg(file.getZipError()));
        return false;
    }
    *out = std::move(data);
    return true;
}

// One paragraph being read: the lines it has finished and the one it is building.
struct ParagraphText {
    QStringList lines;
    QString current;
    // Set by any text element, even an empty one. It separates a paragraph with an empty line,
    // which yields a line, from one with no text element, which yields nothing.
    bool hasRuns = false;
};

// Characters XML 1.0 allows; the rest (controls, lone surrogates, U+FFFE/U+FFFF) would make the
// document unreadable, so they are left out.
QString xmlSafe(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A complete pair is copied as a unit and `i` steps over its second half; a high
            // surrogate without a partner is dropped.
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out.append(c);
                out.append(text[++i]);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        // The range also spans the surrogates, which were dealt with above. Line breaks need no
        // exception, since the caller passes single lines.
        if (u == 0x9 || (u >= 0x20 && u <= 0xFFFD))
            out.append(c);
    }
    return out;
}

// Writes the control's content: one run whose text elements are the lines, separated by breaks,
// so that every line, empty ones included, reads back as the same line. A control inside a
// paragraph holds runs; a control between paragraphs holds a paragraph.
void writeFilledContent(QXmlStreamWriter& w, const QString& text, bool runLevel) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR would come back from any XML parser as LF and split its line.
    normalised.remove(QLatin1Char('\r'));
    // Splitting empty text gives one empty line, so the control still gets a run with one text
    // element. "a\n\nb" becomes text "a", break, empty text, break, text "b".
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    if (!runLevel)
        w.writeStartElement(QStringLiteral("w:p"));
    w.writeStartElement(QStringLiteral("w:r"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            w.writeEmptyElement(QStringLiteral("w:br"));
        w.writeStartElement(QStringLiteral("w:t"));
        // Without this, spaces at the start and end of a line would be lost when Word loads the
        // document.
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(xmlSafe(lines[i]));
        w.writeEndElement();
    }
    w.writeEndElement();
    if (!runLevel)
        w.writeEndElement();
}

// Copies the document part token by token, replacing the content of the first control tagged
// `tag`. Prefixes are kept exactly as written (namespace processing off): Word resolves
// attributes such as mc:Ignorable by prefix, so renaming them would break the document.
QByteArray fillDocumentXml(const QString& xml, const QString& text, const QString& tag, QString* error) {
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter w(&out);

    // State of one open content control. `parentIsParagraph` later decides whether the new content
    // is a bare run or a paragraph around a run.
    struct Sdt {
        bool inProperties = false;
        bool target = false;
        bool parentIsParagraph = false;
    };
    // A stack because controls can nest: properties and tags count for the innermost open one.
    std::vector<Sdt> sdts;
    // Names of the open elements that were copied; the last is the parent of the element being
    // read. Skipped elements never enter it, as their end tags are consumed along with them.
    QStringList path;
    // Limits the replacement to the first matching control and tells after the loop whether there
    // was one.
    bool filled = false;

    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError())
            break;
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const QString name = r.qualifiedName().toString();
            if (name == u"w:sdt") {
                // The parent is looked up now, before w:sdt itself is added to `path`.
                sdts.push_back({false, false, !path.isEmpty() && path.last() == u"w:p"});
            } else if (!sdts.empty() && name == u"w:sdtPr" && path.last() == u"w:sdt") {
                // While a control is open, `path` holds at least its w:sdt, so last() has an
                // element to return.
                sdts.back().inProperties = true;
            } else if (!sdts.empty() && sdts.back().inProperties && name == u"w:tag" &&
                       r.attributes().value(QStringLiteral("w:val")) == tag && !filled) {
                // The two branches below depend on this flag, so they act only on elements that
                // come after the tag in the same control.
                sdts.back().target = true;
            } else if (!sdts.empty() && sdts.back().target && sdts.back().inProperties &&
                       name == u"w:showingPlcHdr") {
                // Our text is no placeholder: Word would grey it out and drop it on typing.
                r.skipCurrentElement();
                // Continues the token loop, so the element reaches neither `path` nor the writer.
                continue;
            } else if (!sdts.empty() && sdts.back().target && !filled && name == u"w:sdtContent" &&
                       path.last() == u"w:sdt") {
                w.writeStartElement(name);
                for (const auto& a : r.attributes())
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                writeFilledContent(w, text, sdts.back().parentIsParagraph);
                // Drops the old content up to and including the end tag, which is why the end
                // element is written by hand next. Controls nested in the old content disappear
                // with it and never touch `sdts`. Broken XML met while skipping is caught by the
                // error check after the loop.
                r.skipCurrentElement();
                w.writeEndElement();
                filled = true;
                continue;
            }
            path << name;
            w.writeStartElement(name);
            for (const auto& a : r.attributes()) {
                // Attributes supplied as defaults by a DTD were not written in the source, so they
                // stay out of the copy.
                if (!a.isDefault())
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = r.qualifiedName().toString();
            // Leaving the control makes the enclosing one current again; leaving its properties
            // ends the search for a tag in it.
            if (name == u"w:sdt" && !sdts.empty())
                sdts.pop_back();
            else if (name == u"w:sdtPr" && !sdts.empty())
                sdts.back().inProperties = false;
            if (!path.isEmpty())
                path.removeLast();
            w.writeEndElement();
            break;
        }
        case QXmlStreamReader::StartDocument:
            // Copied by hand: the stream writer's own copy drops the standalone flag.
            if (r.isStandaloneDocument())
                w.writeStartDocument(r.documentVersion().toString(), true);
            else
                w.writeStartDocument(r.documentVersion().toString());
            break;
        default:
            // Text, comments and the other remaining tokens are passed on as they are.
            w.writeCurrentToken(r);
            break;
        }
    }
    // Tested before `filled`, because a document that breaks off early may also lack the control,
    // and the XML error is the real cause.
    if (r.hasError()) {
        setError(error, QStringLiteral("template document: XML error %1 (line %2)")
                            .arg(r.errorString())
                            .arg(r.lineNumber()));
        return {};
    }
    if (!filled) {
        setError(error, QStringLiteral("template has no content control tagged %1").arg(tag));
        return {};
    }
    if (w.hasError()) {
        setError(error, QStringLiteral("template document could not be written"));
        return {};
    }
    return out;
}

// One template part held in memory, so that the source can be closed before the new archive is
// written.
struct TemplateEntry {
    QuaZipFileInfo64 info;
    QByteArray data;
};

} // namespace

// Unpacks the document part alone, up to `maxEntrySize` bytes, and hands it to
// textOfDocumentXml(); the other parts are not inflated.
QString DocxUtil::extractText(const QString& path, QString* error, qint64 maxEntrySize) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        setError(error, QStringLiteral("not a ZIP archive (%1)").arg(zip.getZipError()));
        return {};
    }
    if (!zip.setCurrentFile(kDocumentPart)) {
        setError(error, QStringLiteral("archive has no %1").arg(kDocumentPart));
        return {};
    }
    QByteArray xml;
    if (!readCurrentEntry(zip, maxEntrySize, &xml, error))
        return {};
    zip.close();
    return textOfDocumentXml(xml, error);
}

QString DocxUtil::textOfDocumentXml(const QByteArray& xmlBytes, QString* error) {
    // Decoding up front turns malformed bytes into an error instead of replacement characters in
    // the text.
    const std::optional<QString> xml = TextCodecUtil::decodeUtf8Strict(xmlBytes);
    if (!xml) {
        setError(error, QStringLiteral("%1 is not valid UTF-8").arg(kDocumentPart));
        return {};
    }
    QXmlStreamReader r(*xml);
    // Names are compared with their prefix, so only elements written with the usual "w:" are
    // recognised.
    r.setNamespaceProcessing(false);

    QString out;
    // A stack because a paragraph can hold others, for instance in a text box. Each collects its
    // own text and is output when it ends, so an inner paragraph comes out before the one around
    // it.
    std::vector<ParagraphText> paragraphs;
    // Text outside any paragraph (it should not occur) keeps the one-line-per-element rule.
    QString looseText;
    // Above zero inside a text element. Characters elsewhere, such as field codes or whitespace
    // between tags, are ignored.
    int textDepth = 0;

    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = r.qualifiedName();
            if (name == u"w:p") {
                paragraphs.emplace_back();
            } else if (name == u"w:t") {
                ++textDepth;
                if (!paragraphs.empty())
                    paragraphs.back().hasRuns = true;
            } else if ((name == u"w:br" || name == u"w:cr") && textDepth == 0 && !paragraphs.empty()) {
                // A break finishes the current line, even an empty one. The lines are kept only if
                // the paragraph also has a text element.
                ParagraphText& p = paragraphs.back();
                p.lines << p.current;
                p.current.clear();
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = r.qualifiedName();
            if (name == u"w:t" && textDepth > 0) {
                if (--textDepth == 0 && paragraphs.empty()) {
                    out += looseText;
                    out += QLatin1Char('\n');
                    looseText.clear();
                }
            } else if (name == u"w:p" && !paragraphs.empty()) {
                ParagraphText p = std::move(paragraphs.back());
                paragraphs.pop_back();
                // Text "a", a break and text "b" give "a\nb\n": the last line gets a line break
                // too, so the next paragraph starts on a new line.
                if (p.hasRuns) {
                    for (const QString& line : std::as_const(p.lines)) {
                        out += line;
                        out += QLatin1Char('\n');
                    }
                    out += p.current;
                    out += QLatin1Char('\n');
                }
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (textDepth > 0) {
                if (paragraphs.empty())
                    looseText += r.text();
                else
                    paragraphs.back().current += r.text();
            }
            break;
        default:
            // Entity references left unresolved (external ones among them) add nothing.
            break;
        }
    }
    // Text gathered before the error is discarded, so a damaged document never yields a partial
    // result.
    if (r.hasError()) {
        setError(error, QStringLiteral("%1: XML error %2 (line %3)")
                            .arg(kDocumentPart, r.errorString())
                            .arg(r.lineNumber()));
        return {};
    }
    return out;
}

// Works in three steps: load every part of the template, replace the document part, write all
// parts to a new archive in their old order. Nothing is returned until the last step has
// succeeded.
QByteArray DocxUtil::fillTemplate(const QByteArray& templateBytes, const QString& text, const QString& tag,
                                  QString* error) {
    QBuffer in;
    in.setData(templateBytes);
    QuaZip source(&in);
    if (!source.open(QuaZip::mdUnzip)) {
        setError(error, QStringLiteral("template is not a ZIP archive (%1)").arg(source.getZipError()));
        return {};
    }
    QList<TemplateEntry> entries;
    qsizetype documentIndex = -1;
    for (bool more = source.goToFirstFile(); more; more = source.goToNextFile()) {
        TemplateEntry entry;
        if (!source.getCurrentFileInfo(&entry.info)) {
            setError(error, QStringLiteral("template entry info unreadable"));
            return {};
        }
        // The limit applies to each part, not to their sum.
        if (!readCurrentEntry(source, defaultMaxEntrySize, &entry.data, error))
            return {};
        // Taken before the entry is appended, so the size is the index it is about to get.
        if (entry.info.name == kDocumentPart)
            documentIndex = entries.size();
        entries << std::move(entry);
    }
    // The loop ends in the same way at the last entry and at a damaged directory; only the error
    // code tells them apart.
    if (source.getZipError() != UNZ_OK) {
        setError(error, QStringLiteral("template directory is damaged (%1)").arg(source.getZipError()));
        return {};
    }
    source.close();
    if (documentIndex < 0) {
        setError(error, QStringLiteral("template has no %1").arg(kDocumentPart));
        return {};
    }
    const std::optional<QString> xml = TextCodecUtil::decodeUtf8Strict(entries[documentIndex].data);
    if (!xml) {
        setError(error, QStringLiteral("template document is not valid UTF-8"));
        return {};
    }
    QByteArray filled = fillDocumentXml(*xml, text, tag, error);
    // fillDocumentXml() has already set the reason.
    if (filled.isEmpty())
        return {};
    entries[documentIndex].data = std::move(filled);

    QBuffer outBuffer;
    outBuffer.open(QIODevice::WriteOnly);
    QuaZip target(&outBuffer);
    // Set before any entry is written, so that part names outside ASCII are stored as UTF-8.
    target.setUtf8Enabled(true);
    if (!target.open(QuaZip::mdCreate)) {
        setError(error, QStringLiteral("cannot create the document archive (%1)").arg(target.getZipError()));
        return {};
    }
    for (const TemplateEntry& entry : std::as_const(entries)) {
        QuaZipNewInfo info(entry.info.name);
        // The template's times, not now: the same text gives the same bytes.
        info.dateTime = entry.info.dateTime;
        QuaZipFile file(&target);
        // A short write counts as a failure just like a failed open.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) ||
            file.write(entry.data) != entry.data.size()) {
            setError(error, QStringLiteral("writing archive entry %1 failed").arg(entry.info.name));
            return {};
        }
        // Closing flushes the remaining compressed data, so an error may show only now.
        file.close();
        if (file.getZipError() != UNZ_OK) {
            setError(error, QStringLiteral("writing archive entry %1 failed").arg(entry.info.name));
            return {};
        }
    }
    // The archive's directory is written on closing. Before this the buffer holds no readable ZIP,
    // so its bytes are taken only after the check below.
    target.close();
    if (target.getZipError() != UNZ_OK) {
        setError(error, QStringLiteral("closing the document archive failed (%1)").arg(target.getZipError()));
        return {};
    }
    return outBuffer.data();
}
