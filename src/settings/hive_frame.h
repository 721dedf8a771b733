#pragma once

#include "settings/hive_value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// One record of the settings file. Layout, all integers little-endian:
//   u32 length (the whole frame, this field and the checksum included)
//   key: u8 kind, then for kind 1 (text) u8 n and n bytes of UTF-8, for kind 0 a u32
//   value: absent in a deletion frame, else a type byte and its data
//   u32 CRC-32 (zlib's) over every byte before it
struct HiveFrame {
    // The key as it is encoded in the frame, kind byte included, so that text and integer keys
    // never collide.
    QByteArray key;
    // Nothing for a deletion frame.
    std::optional<HiveValue> value;
    qint64 offset = 0;
    qint64 length = 0;

    // The encoded form of a text key; empty when its UTF-8 is longer than 255 bytes.
    static QByteArray textKey(const QString& key);

    // A whole frame for an encoded key; a deletion frame when `value` is null. The value must be
    // of a kind the store writes (Null, Int, Double, Bool, Text, IntList or TextList).
    static QByteArray encode(const QByteArray& key, const HiveValue* value);

    // The frame starting at `offset`, or nothing when it is damaged: fewer than 4 bytes left,
    // a length below 8 or past the end, a checksum mismatch, or a body that does not decode
    // (unknown key kind or type byte, data running past the frame, malformed UTF-8, an int that
    // is not a finite number).
    static std::optional<HiveFrame> decode(QByteArrayView bytes, qint64 offset);
};
