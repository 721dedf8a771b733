#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One realtime message: a command code with the command's own data. Every packet the client builds
// has version 1.
struct Packet {
    int version = 1;
    int command = 0;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();

    static Packet createPacket(nlohmann::ordered_json data, int command);

    // "Packet{version: 1, command: 1000, data: {}}", for the debug log.
    QString toString() const;
};
