#pragma once

#include "data/socket/packet.h"

#include <QByteArray>

#include <stdexcept>

// Why a received frame could not be read.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packets to and from realtime frames: a 12-byte big-endian header (magic 0x12345678, version, the
// byte 1, command as int16, body length in bytes as int32) followed by the body, compact UTF-8 JSON
// holding "version" and "command" first and then the data entries in order.
class CodeC {
public:
    static constexpr int headerLength = 12;
    static constexpr quint32 magic = 0x12345678;
    // Bodies nested deeper than this are refused: copying or printing them would recurse without bound.
    static constexpr int maxDepth = 128;

    static QByteArray encode(const Packet& packet);

    // Reads the body only; the header is skipped unread, as the server fills it loosely. Throws
    // CodecError for a frame shorter than the header, a body that is not UTF-8 JSON of an object, or a
    // missing or non-integer "version" or "command".
    static Packet decode(const QByteArray& bytes);
};
