/*
 * Turns a key and value into one checksummed binary frame and parses such frames back for HiveBox,
 * which appends them to its file. A frame is a 4-byte length that covers the whole frame, the key,
 * an optional type byte with its data, and a CRC over everything before it; numbers are
 * little-endian. Reading checks length and CRC first, then walks the body with a bounds-checked
 * reader whose failures travel up as false and end as an empty optional. HiveBox cuts its file at
 * a frame that fails this way, so refusing one also discards everything behind it.
 */
#include "settings/hive_frame.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

#include <zlib.h>

namespace {

// Lists and maps can nest; a hostile file must not be able to exhaust the stack.
constexpr int maxNesting = 64;

quint32 crcOf(const char* data, qint64 size) {
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(data), uInt(size)));
}

void putU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Stores the bit pattern rather than a converted number, so NaN and negative zero come back from
// f64 unchanged.
void putDouble(QByteArray& out, double v) {
    char b[8];
    qToLittleEndian(std::bit_cast<quint64>(v), b);
    out.append(b, 8);
}

// The prefix counts UTF-8 bytes, not characters: "é" is written with length 2.
void putText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads inside the body of one frame; every read fails once it would pass the end.
class Reader {
public:
    Reader(const char* data, qint64 size)
        : p_(data)
        , end_(data + size) {}

    bool atEnd() const { return p_ == end_; }
    qint64 left() const { return end_ - p_; }

    bool u8(quint8& v) {
        if (left() < 1)
            return false;
        v = quint8(*p_++);
        return true;
    }
    bool u32(quint32& v) {
        if (left() < 4)
            return false;
        v = qFromLittleEndian<quint32>(p_);
        p_ += 4;
        return true;
    }
    bool f64(double& v) {
        if (left() < 8)
            return false;
        v = std::bit_cast<double>(qFromLittleEndian<quint64>(p_));
        p_ += 8;
        return true;
    }
    bool skip(qint64 n) {
        if (n < 0 || left() < n)
            return false;
        p_ += n;
        return true;
    }
    bool text(QString& out) {
        quint32 n = 0;
        if (!u32(n) || left() < qint64(n))
            return false;
        // Stateless makes a sequence cut off at the end an error instead of input held for a next
        // call. ConvertInitialBom keeps a leading U+FEFF as part of the text; by default the
        // decoder would drop it and the value would change on reading.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The conversion runs during this assignment, so hasError() has a meaning only after it.
        out = decoder.decode(QByteArrayView(p_, qsizetype(n)));
        p_ += n;
        return !decoder.hasError();
    }
    // A count of elements that each take at least `minSize` bytes; a count the frame cannot
    // hold is refused before anything is reserved for it.
    bool count(quint32& n, qint64 minSize) { return u32(n) && qint64(n) * minSize <= left(); }
    bool intValue(qint64& out) {
        double d = 0;
        if (!f64(d) || !std::isfinite(d))
            return false;
        // Ints are stored as doubles and read back by truncation; values beyond the range of a
        // 64-bit int saturate instead of overflowing.
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The largest qint64 is written as the double 2^63, which lands here and comes back as the
        // same maximum. The lower test is strict because -2^63 itself fits and converts exactly.
        if (d >= limit)
            out = std::numeric_limits<qint64>::max();
        else if (d < -limit)
            out = std::numeric_limits<qint64>::min();
        else
            out = qint64(d);
        return true;
    }

private:
    // Borrowed range: the buffer must outlive the reader. p_ never passes end_, since each read
    // compares left() before it advances.
    const char* p_;
    const char* end_;
};

// Declared ahead because lists and maps in readTyped call back into it for their elements.
bool readValue(Reader& r, HiveValue& out, int depth);

bool readTyped(Reader& r, HiveType type, HiveValue& out, int depth) {
    // The type is set before the data is read, so kinds that are skipped rather than kept still
    // report what they are, with monostate as data.
    out.type = type;
    out.data = std::monostate{};
    quint32 n = 0;
    switch (type) {
    case HiveType::Null:
        return true;
    case HiveType::Int: {
        qint64 v = 0;
        if (!r.intValue(v))
            return false;
        out.data = v;
        return true;
    }
    case HiveType::Double: {
        double v = 0;
        if (!r.f64(v))
            return false;
        out.data = v;
        return true;
    }
    case HiveType::Bool: {
        quint8 v = 0;
        if (!r.u8(v))
            return false;
        out.data = v != 0;
        return true;
    }
    case HiveType::Text: {
        QString v;
        if (!r.text(v))
            return false;
        out.data = std::move(v);
        return true;
    }
    case HiveType::ByteList:
    case HiveType::BoolList:
        return r.count(n, 1) && r.skip(n);
    case HiveType::DoubleList:
        return r.count(n, 8) && r.skip(qint64(n) * 8);
    case HiveType::IntList: {
        if (!r.count(n, 8))
            return false;
        QList<qint64> list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            qint64 v = 0;
            if (!r.intValue(v))
                return false;
            list.append(v);
        }
        out.data = std::move(list);
        return true;
    }
    case HiveType::TextList: {
        // An element takes at least 4 bytes, its length prefix, even when the text is empty.
        if (!r.count(n, 4))
            return false;
        QStringList list;
        list.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            QString v;
            if (!r.text(v))
                return false;
            list.append(std::move(v));
        }
        out.data = std::move(list);
        return true;
    }
    case HiveType::MixedList:
    case HiveType::Map: {
        // A map entry is two values, key then value, and each value has at least its type byte.
        // The outermost list has depth 0, so 64 nested levels are accepted and a 65th is refused.
        const quint32 perEntry = type == HiveType::Map ? 2 : 1;
        if (depth >= maxNesting || !r.count(n, perEntry))
            return false;
        // Scratch space: elements are parsed to find where each one ends and are then overwritten,
        // so the result carries the type without contents.
        HiveValue element;
        for (quint64 i = 0; i < quint64(n) * perEntry; ++i) {
            if (!readValue(r, element, depth + 1))
                return false;
        }
        return true;
    }
    }
    return false;
}

bool readValue(Reader& r, HiveValue& out, int depth) {
    quint8 type = 0;
    // The range check must precede the cast, so that readTyped is not handed a number above the
    // last kind.
    if (!r.u8(type) || type > quint8(HiveType::Map))
        return false;
    return readTyped(r, HiveType(type), out, depth);
}

} // namespace

QString HiveValue::typeName(HiveType type) {
    switch (type) {
    case HiveType::Null:
        return QStringLiteral("null");
    case HiveType::Int:
        return QStringLiteral("int");
    case HiveType::Double:
        return QStringLiteral("double");
    case HiveType::Bool:
        return QStringLiteral("bool");
    case HiveType::Text:
        return QStringLiteral("text");
    case HiveType::ByteList:
        return QStringLiteral("list of bytes");
    case HiveType::IntList:
        return QStringLiteral("list of int");
    case HiveType::DoubleList:
        return QStringLiteral("list of double");
    case HiveType::BoolList:
        return QStringLiteral("list of bool");
    case HiveType::TextList:
        return QStringLiteral("list of text");
    case HiveType::MixedList:
        return QStringLiteral("list");
    case HiveType::Map:
        return QStringLiteral("map");
    }
    return QStringLiteral("unknown");
}

// Builds the stored key: kind 1, byte count, UTF-8 text. More than 255 bytes do not fit the count
// and give an empty array, which cannot be mistaken for the empty key, stored as two bytes.
// HiveBox::get builds the same bytes by hand for short ASCII keys, so the two layouts must change
// together.
QByteArray HiveFrame::textKey(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    if (utf8.size() > 255)
        return {};
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append(char(1));
    out.append(char(quint8(utf8.size())));
    out.append(utf8);
    return out;
}

// Expects a key in stored form, as textKey returns it. A null value writes the key alone, which
// marks a deletion; a value of type Null still adds its type byte and stays distinct from that.
// The type must match the alternative held in data, or std::get throws.
QByteArray HiveFrame::encode(const QByteArray& key, const HiveValue* value) {
    QByteArray out(4, '\0'); // length, filled in once the body is known
    out.append(key);
    if (value) {
        out.append(char(value->type));
        switch (value->type) {
        case HiveType::Int:
            putDouble(out, double(std::get<qint64>(value->data)));
            break;
        case HiveType::Double:
            putDouble(out, std::get<double>(value->data));
            break;
        case HiveType::Bool:
            out.append(char(std::get<bool>(value->data) ? 1 : 0));
            break;
        case HiveType::Text:
            putText(out, std::get<QString>(value->data));
            break;
        case HiveType::IntList: {
            const auto& list = std::get<QList<qint64>>(value->data);
            putU32(out, quint32(list.size()));
            for (qint64 v : list)
                putDouble(out, double(v));
            break;
        }
        case HiveType::TextList: {
            const auto& list = std::get<QStringList>(value->data);
            putU32(out, quint32(list.size()));
            for (const QString& v : list)
                putText(out, v);
            break;
        }
        default:
            // Null, and the kinds the store never writes, carry no data here.
            break;
        }
    }
    // The length counts itself and the CRC still to come, and must be in place first because the
    // CRC covers it. Key "a" with a true Bool: 4 + 3 + 1 + 1 = 9 bytes here, so 13 is written.
    qToLittleEndian(quint32(out.size() + 4), out.data());
    putU32(out, crcOf(out.constData(), out.size()));
    return out;
}

std::optional<HiveFrame> HiveFrame::decode(QByteArrayView bytes, qint64 offset) {
    const qint64 remaining = bytes.size() - offset;
    if (offset < 0 || remaining < 4)
        return std::nullopt;
    const char* start = bytes.data() + offset;
    const qint64 length = qFromLittleEndian<quint32>(start);
    // Eight bytes are the length and CRC alone. A frame cut short by an interrupted write claims
    // more than remains and stops here, before the CRC is read from beyond the buffer.
    if (length < 8 || length > remaining)
        return std::nullopt;
    if (qFromLittleEndian<quint32>(start + length - 4) != crcOf(start, length - 4))
        return std::nullopt;

    Reader r(start + 4, length - 8);
    HiveFrame frame;
    frame.offset = offset;
    frame.length = length;
    const char* keyStart = start + 4;
    quint8 kind = 0;
    if (!r.u8(kind))
        return std::nullopt;
    // Kind 0 is a key of four fixed bytes, which textKey never produces. It is kept as raw bytes,
    // so HiveBox can still hold the entry and copy it when compacting.
    if (kind == 0) {
        if (!r.skip(4))
            return std::nullopt;
    } else if (kind == 1) {
        quint8 n = 0;
        if (!r.u8(n) || !r.skip(n))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Copies the key with its kind and size bytes, the form textKey gives, so both match in a
    // hash. In the 13-byte example 2 bytes are left, and 13 - 8 - 2 = 3 belong to the key.
    frame.key = QByteArray(keyStart, length - 8 - r.left());
    // A body that ends after the key is a deletion: value stays empty and HiveBox drops the entry.
    if (r.atEnd())
        return frame;
    HiveValue value;
    if (!readValue(r, value, 0))
        return std::nullopt;
    // Bytes left after the value inside a checked frame are skipped, as the format has always
    // allowed.
    frame.value = std::move(value);
    return frame;
}
