/*
 * Turns a Packet into one binary frame and back. encode() merges version, command and the data
 * entries into a single JSON object and puts the header in front. decode() parses what follows the
 * header and lifts the two integers out again, so that the rest of the object becomes the packet's
 * data. Whatever makes a frame unreadable reaches the caller as CodecError.
 */
#include "data/socket/code_c.h"

#include "data/socket/byte_array.h"

#include <limits>

namespace {
using json = nlohmann::ordered_json;

// Removes the key once its value is accepted, so the caller's object shrinks to the data entries.
int takeInteger(json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end())
        throw CodecError(std::string("missing \"") + key + "\"");
    // True for signed and unsigned values alike, but not for 1.0, which the parser stores as a
    // float.
    if (!it->is_number_integer())
        throw CodecError(std::string("\"") + key + "\" is not an integer");
    // Both signed and unsigned JSON integers land here; anything outside int is hostile.
    const bool fits = it->is_number_unsigned()
                          ? it->get<json::number_unsigned_t>() <=
                                static_cast<json::number_unsigned_t>(std::numeric_limits<int>::max())
                          : (it->get<json::number_integer_t>() >= std::numeric_limits<int>::min() &&
                             it->get<json::number_integer_t>() <= std::numeric_limits<int>::max());
    if (!fits)
        throw CodecError(std::string("\"") + key + "\" is out of range");
    const int value = static_cast<int>(it->get<json::number_integer_t>());
    body.erase(it);
    return value;
}
} // namespace

QByteArray CodeC::encode(const Packet& packet) {
    json body = json::object();
    body["version"] = packet.version;
    body["command"] = packet.command;
    // Data that is not an object adds nothing, leaving a body of just the two integers.
    if (packet.data.is_object()) {
        for (const auto& [key, value] : packet.data.items())
            body[key] = value;
    }
    // Raw UTF-8 for non-ASCII; text that is not valid UTF-8 cannot come from QString, but a stray byte
    // must not make sending throw.
    const std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
    // Counts bytes, not characters: an "é" adds 2.
    const int n = static_cast<int>(text.size());

    // Sized exactly, so the writes below end at the last byte: {"version":1,"command":1000} is 28
    // bytes and makes a frame of 40.
    ByteArray buffer(n + headerLength);
    buffer.writeInt(magic);
    buffer.writeByte(packet.version);
    buffer.writeByte(1);
    buffer.writeShort(packet.command);
    buffer.writeInt(n);
    for (const char c : text)
        buffer.writeUnsignedByte(static_cast<unsigned char>(c));
    return buffer.buffer();
}

Packet CodeC::decode(const QByteArray& bytes) {
    // A frame of exactly 12 bytes passes here and fails in the parser, its body being empty.
    if (bytes.size() < headerLength)
        throw CodecError("frame shorter than its header: " + std::to_string(bytes.size()) + " bytes");

    const char* begin = bytes.constData() + headerLength;
    const char* end = bytes.constData() + bytes.size();
    json body;
    try {
        // The parser checks UTF-8 inside strings and refuses any stray byte outside them.
        body = json::parse(begin, end, [](int depth, json::parse_event_t, json&) {
            // Throwing from the callback stops the parse before a deeper tree is built. CodecError
            // is no json::exception, so the catch below lets it through with its own message.
            if (depth > maxDepth)
                throw CodecError("body nested deeper than " + std::to_string(maxDepth));
            return true;
        });
    } catch (const json::exception& e) {
        throw CodecError(std::string("body is not JSON: ") + e.what());
    }
    if (!body.is_object())
        throw CodecError(std::string("body is a JSON ") + body.type_name() + ", not an object");

    Packet packet;
    packet.version = takeInteger(body, "version");
    packet.command = takeInteger(body, "command");
    // Moved only after both integers are out; otherwise they would show up among the data.
    packet.data = std::move(body);
    return packet;
}
