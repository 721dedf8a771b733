/*
 * Fills a zeroed buffer of fixed size in big-endian order. The public writers differ only in the
 * width they pass to write(), which checks the room, stores the bytes and advances the offset that
 * setOffset() can also place. Reading by index and hashing work on the bytes alone and ignore that
 * offset.
 */
#include "data/socket/byte_array.h"

#include <string>

// A negative length counts as 0, giving a buffer in which every write throws.
ByteArray::ByteArray(int length)
    : _byteData(length < 0 ? 0 : length, '\0') {}

void ByteArray::write(quint64 value, int width) {
    // Summed in 64 bits, so an offset near the int limit cannot wrap past the check.
    const qint64 end = static_cast<qint64>(offset_) + width;
    if (end > length()) {
        throw std::out_of_range("attempted to write to offset " + std::to_string(end) + ", length is " +
                                std::to_string(length()));
    }
    // Goes from the last byte back to the first, taking the lowest 8 bits each time:
    // writeShort(1000) stores 0x03, then 0xE8.
    for (int i = width - 1; i >= 0; --i) {
        _byteData[offset_ + i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    offset_ = static_cast<int>(end);
}

void ByteArray::writeInt(qint64 value) {
    write(static_cast<quint64>(value), 4);
}

void ByteArray::writeShort(qint64 value) {
    write(static_cast<quint64>(value), 2);
}

void ByteArray::writeByte(qint64 value) {
    write(static_cast<quint64>(value), 1);
}

void ByteArray::writeUnsignedByte(qint64 value) {
    write(static_cast<quint64>(value), 1);
}

void ByteArray::setOffset(qint64 value) {
    // The length itself is allowed: it is where a full buffer stands.
    if (value < 0 || value > length()) {
        throw std::out_of_range("attempting to set offset to " + std::to_string(value) + ", length is " +
                                std::to_string(length()));
    }
    offset_ = static_cast<int>(value);
}

int ByteArray::operator[](qint64 index) const {
    if (index < 0 || index >= length()) {
        throw std::out_of_range("index " + std::to_string(index) + " out of range, length is " +
                                std::to_string(length()));
    }
    // Without the unsigned step, 0xFF would come back as -1 where char is signed.
    return static_cast<unsigned char>(_byteData[static_cast<qsizetype>(index)]);
}

qint64 ByteArray::hashCode() const {
    // Unsigned arithmetic wraps like the signed 64-bit arithmetic the hash is defined in; only the
    // right shifts need the signed type, so they sign-extend.
    quint64 h = 0x811C9DC5u;
    for (const char byte : _byteData) {
        // Plain char is unsigned on some platforms; here 0xFF must enter as -1 everywhere,
        // flipping all 64 bits of h.
        const auto signedByte = static_cast<qint64>(static_cast<signed char>(byte));
        h = (h ^ static_cast<quint64>(signedByte)) * 16777619u;
    }
    const auto sar = [](quint64 v, int n) { return static_cast<quint64>(static_cast<qint64>(v) >> n); };
    h += h << 13;
    h ^= sar(h, 7);
    h += h << 3;
    h ^= sar(h, 17);
    h += h << 5;
    return static_cast<qint64>(h);
}
