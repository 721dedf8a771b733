#include "services/book_io/docx_util.h"

#include "base/text_codec_util.h"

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
        if (qint64(data.size()) + n > maxSize) {
            setError(error, QStringLiteral("archive entry %1 inflates beyond %2 bytes")
                                .arg(zip.getCurrentFileName())
                                .arg(maxSize));
            return false;
        }
        data.append(chunk.data(), qsizetype(n));
    }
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
    bool hasRuns = false;
};

// Appends `text` as the content of text elements: "&", "<" and ">" escaped, each line feed
// closing one text element, adding a break and opening the next. Characters XML 1.0 cannot carry
// (controls, lone surrogates, U+FFFE, U+FFFF) are left out, and so is a CR: any XML reader would
// hand a raw one back as a line feed.
void appendEscapedLines(QString& out, QStringView text) {
    static const QString lineBreak = QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case u'\n':
            out += lineBreak;
            continue;
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        default:
            break;
        }
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        if (u == 0x9 || (u >= 0x20 && u <= 0xFFFD))
            out += c;
    }
}

// Writes the control's content: one run whose text elements are the lines, separated by breaks,
// so that every line, empty ones included, reads back as the same line. A control inside a
// paragraph holds runs; a control between paragraphs holds a paragraph.
//
// A whole book is hundreds of thousands of lines; element by element through the stream writer
// that takes seconds. So the writer only closes the open start tag, and the escaped content goes
// to the same device in slices that bound the memory used.
void writeFilledContent(QXmlStreamWriter& w, QIODevice& device, const QString& text, bool runLevel) {
    constexpr qsizetype slice = 64 * 1024;
    w.writeCharacters(QString());
    QString xml;
    xml.reserve(slice * 2 + 128);
    if (!runLevel)
        xml += QLatin1String("<w:p>");
    xml += QLatin1String("<w:r><w:t xml:space=\"preserve\">");
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(at + slice, text.size());
        // A surrogate pair stays in one slice.
        if (end < text.size() && text[end - 1].isHighSurrogate())
            ++end;
        appendEscapedLines(xml, QStringView(text).mid(at, end - at));
        device.write(xml.toUtf8());
        xml.resize(0);
        at = end;
    }
    xml += QLatin1String("</w:t></w:r>");
    if (!runLevel)
        xml += QLatin1String("</w:p>");
    device.write(xml.toUtf8());
}

// Copies the document part token by token onto `device`, replacing the content of the first
// control tagged `tag`. Prefixes are kept exactly as written (namespace processing off): Word
// resolves attributes such as mc:Ignorable by prefix, so renaming them would break the document.
bool fillDocumentXml(const QString& xml, const QString& text, const QString& tag, QIODevice& device,
                     QString* error) {
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(&device);

    struct Sdt {
        bool inProperties = false;
        bool target = false;
        bool parentIsParagraph = false;
    };
    std::vector<Sdt> sdts;
    QStringList path;
    bool filled = false;

    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError())
            break;
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const QString name = r.qualifiedName().toString();
            if (name == u"w:sdt") {
                sdts.push_back({false, false, !path.isEmpty() && path.last() == u"w:p"});
            } else if (!sdts.empty() && name == u"w:sdtPr" && path.last() == u"w:sdt") {
                sdts.back().inProperties = true;
            } else if (!sdts.empty() && sdts.back().inProperties && name == u"w:tag" &&
                       r.attributes().value(QStringLiteral("w:val")) == tag && !filled) {
                sdts.back().target = true;
            } else if (!sdts.empty() && sdts.back().target && sdts.back().inProperties &&
                       name == u"w:showingPlcHdr") {
                // Our text is no placeholder: Word would grey it out and drop it on typing.
                r.skipCurrentElement();
                continue;
            } else if (!sdts.empty() && sdts.back().target && !filled && name == u"w:sdtContent" &&
                       path.last() == u"w:sdt") {
                w.writeStartElement(name);
                for (const auto& a : r.attributes())
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                writeFilledContent(w, device, text, sdts.back().parentIsParagraph);
                r.skipCurrentElement();
                w.writeEndElement();
                filled = true;
                continue;
            }
            path << name;
            w.writeStartElement(name);
            for (const auto& a : r.attributes()) {
                if (!a.isDefault())
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = r.qualifiedName().toString();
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
            w.writeCurrentToken(r);
            break;
        }
    }
    if (r.hasError()) {
        setError(error, QStringLiteral("template document: XML error %1 (line %2)")
                            .arg(r.errorString())
                            .arg(r.lineNumber()));
        return false;
    }
    if (!filled) {
        setError(error, QStringLiteral("template has no content control tagged %1").arg(tag));
        return false;
    }
    if (w.hasError()) {
        setError(error, QStringLiteral("template document could not be written"));
        return false;
    }
    return true;
}

struct TemplateEntry {
    QuaZipFileInfo64 info;
    QByteArray data;
};

} // namespace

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
    const std::optional<QString> xml = TextCodecUtil::decodeUtf8Strict(xmlBytes);
    if (!xml) {
        setError(error, QStringLiteral("%1 is not valid UTF-8").arg(kDocumentPart));
        return {};
    }
    QXmlStreamReader r(*xml);
    r.setNamespaceProcessing(false);

    QString out;
    std::vector<ParagraphText> paragraphs;
    // Text outside any paragraph (it should not occur) keeps the one-line-per-element rule.
    QString looseText;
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
    if (r.hasError()) {
        setError(error, QStringLiteral("%1: XML error %2 (line %3)")
                            .arg(kDocumentPart, r.errorString())
                            .arg(r.lineNumber()));
        return {};
    }
    return out;
}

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
        if (!readCurrentEntry(source, defaultMaxEntrySize, &entry.data, error))
            return {};
        if (entry.info.name == kDocumentPart)
            documentIndex = entries.size();
        entries << std::move(entry);
    }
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

    // Deflated text takes well under its UTF-8 size; reserved so the archive is not copied as it
    // grows.
    QByteArray archiveBytes;
    archiveBytes.reserve(templateBytes.size() + text.size() * 2 + 4096);
    QBuffer outBuffer(&archiveBytes);
    outBuffer.open(QIODevice::WriteOnly);
    QuaZip target(&outBuffer);
    target.setUtf8Enabled(true);
    if (!target.open(QuaZip::mdCreate)) {
        setError(error, QStringLiteral("cannot create the document archive (%1)").arg(target.getZipError()));
        return {};
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TemplateEntry& entry = entries[i];
        QuaZipNewInfo info(entry.info.name);
        // The template's times, not now: the same text gives the same bytes.
        info.dateTime = entry.info.dateTime;
        QuaZipFile file(&target);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_SPEED)) {
            setError(error, QStringLiteral("writing archive entry %1 failed").arg(entry.info.name));
            return {};
        }
        // The filled document is deflated as it is written, never held whole.
        if (i == documentIndex) {
            if (!fillDocumentXml(*xml, text, tag, file, error))
                return {};
        } else if (file.write(entry.data) != entry.data.size()) {
            setError(error, QStringLiteral("writing archive entry %1 failed").arg(entry.info.name));
            return {};
        }
        file.close();
        if (file.getZipError() != UNZ_OK) {
            setError(error, QStringLiteral("writing archive entry %1 failed").arg(entry.info.name));
            return {};
        }
    }
    target.close();
    if (target.getZipError() != UNZ_OK) {
        setError(error, QStringLiteral("closing the document archive failed (%1)").arg(target.getZipError()));
        return {};
    }
    outBuffer.close();
    return archiveBytes;
}
