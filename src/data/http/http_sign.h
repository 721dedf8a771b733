#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// The request signature and the header encoding that the signature covers. The client computes
// X-SIGNATURE with it and the fake server checks it with the very same code, so the two can never
// drift apart.
//
// The signed text is X-APP-VERSION + X-DEVICE-ID + X-DEVICE-NAME (already URI-encoded) +
// X-DEVICE-VERSION + the text forms of the body's top-level values, keys sorted by UTF-16 code
// unit (keys themselves are not included) + the signing key. The header value is
// md5hex(md5hex(utf8(text))), lowercase. An absent, empty or non-object body adds nothing, and
// query parameters never take part.
//
// Text forms of values:
//   text     as it is
//   integer  decimal ("-12", "18446744073709551615")
//   boolean  "true" / "false"
//   null     "null"
//   real     the shortest text that reads back to the same number, always with a fraction or an
//            exponent ("12.0", "0.1", "1e+21"), as the JSON writer prints it
//   list/map compact JSON text, keys in the order the body holds them (`[1,"a"]`, `{"k":true}`)
class HttpSign {
public:
    static QString valueText(const nlohmann::ordered_json& value);

    // The part the body contributes (empty for an absent, empty or non-object body).
    static QString bodyText(const nlohmann::ordered_json* body);

    static QString sign(const QString& appVersion, const QString& deviceId, const QString& encodedDeviceName,
                        const QString& deviceVersion, const nlohmann::ordered_json* body, const QString& key);

    static QString md5Hex(const QByteArray& bytes);

    // Encoding as a URI component: every UTF-8 byte outside A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX,
    // uppercase hexadecimal.
    static QString encodeUriComponent(const QString& text);
};
