#pragma once

#include <QByteArray>
#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <stdexcept>

// A fixed-capacity, big-endian write buffer for building one realtime frame. It never grows: a write
// that would pass the end throws std::out_of_range and leaves the buffer as it was.
class ByteArray {
public:
    explicit ByteArray(int length);

    // Two's-complement low 32 bits.
    void writeInt(qint64 value);
    // Low 16 bits.
    void writeShort(qint64 value);
    // Low 8 bits; both store the same byte.
    void writeByte(qint64 value);
    void writeUnsignedByte(qint64 value);

    int offset() const { return offset_; }
    // Throws std::out_of_range for a value below 0 or past the end.
    void setOffset(qint64 value);

    int length() const { return static_cast<int>(_byteData.size()); }
    // All `length` bytes, written or not.
    const QByteArray& buffer() const { return _byteData; }

    // The byte at `index` as 0 to 255; throws std::out_of_range outside the buffer.
    int operator[](qint64 index) const;

    // Equal when the same length and the same bytes; the write position plays no part.
    bool operator==(const ByteArray& other) const { return _byteData == other._byteData; }

    // FNV-1a over the bytes read as signed values, then five mixing steps, all in wrapping 64-bit
    // signed arithmetic with arithmetic right shifts. The value is part of the buffer's contract, so
    // it must not change with the platform or the Qt version.
    qint64 hashCode() const;

private:
    void write(quint64 value, int width);

    QByteArray _byteData;
    int offset_ = 0;
};

inline size_t qHash(const ByteArray& key, size_t seed = 0) noexcept {
    return qHash(static_cast<quint64>(key.hashCode()), seed);
}

template <>
struct std::hash<ByteArray> {
    size_t operator()(const ByteArray& key) const noexcept { return static_cast<size_t>(key.hashCode()); }
};
