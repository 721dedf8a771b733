/*
 * Builds packets whose data is an object and renders them as one line of text.
 */
#include "data/socket/packet.h"

Packet Packet::createPacket(nlohmann::ordered_json data, int command) {
    Packet packet;
    packet.command = command;
    // Null, arrays and plain values give way to {}.
    packet.data = data.is_object() ? std::move(data) : nlohmann::ordered_json::object();
    return packet;
}

QString Packet::toString() const {
    const std::string body = data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QStringLiteral("Packet{version: %1, command: %2, data: %3}")
        .arg(version)
        .arg(command)
        .arg(QString::fromStdString(body));
}
