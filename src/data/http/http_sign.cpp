/*
 * Computes a request's signature and encodes header text for it. sign joins its arguments in a
 * fixed order, with bodyText supplying the body's part through valueText, and md5Hex hashes the
 * result twice. sign does not encode the device name itself, so the caller runs it through
 * encodeUriComponent first and sends that same text.
 */
#include "data/http/http_sign.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>
#include <vector>

QString HttpSign::valueText(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case nlohmann::json::value_t::null:
        return QStringLiteral("null");
    case nlohmann::json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Read as unsigned because a value above the qint64 range, such as 18446744073709551615, would
    // otherwise print as -1.
    case nlohmann::json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    // Invalid UTF-8 inside a list or map becomes U+FFFD instead of making dump throw.
    default:
        // Reals, lists and maps: the JSON writer's form.
        return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

QString HttpSign::bodyText(const nlohmann::ordered_json* body) {
    if (!body || !body->is_object() || body->empty())
        return {};
    // Holds pointers into the body, so sorting moves no JSON values: {"b":2,"a":"x"} yields "x2".
    std::vector<std::pair<QString, const nlohmann::ordered_json*>> entries;
    entries.reserve(body->size());
    for (auto it = body->begin(); it != body->end(); ++it)
        entries.emplace_back(QString::fromStdString(it.key()), &it.value());
    // QString compares by UTF-16 code unit, which is the order the server sorts by.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString out;
    for (const auto& [key, value] : entries)
        out += valueText(*value);
    return out;
}

QString HttpSign::md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString HttpSign::sign(const QString& appVersion, const QString& deviceId, const QString& encodedDeviceName,
                       const QString& deviceVersion, const nlohmann::ordered_json* body, const QString& key) {
    const QString text = appVersion + deviceId + encodedDeviceName + deviceVersion + bodyText(body) + key;
    // The second pass hashes the 32 hexadecimal characters of the first digest, not its 16 raw
    // bytes.
    return md5Hex(md5Hex(text.toUtf8()).toLatin1());
}

QString HttpSign::encodeUriComponent(const QString& text) {
    // Qt already leaves letters, digits and - . _ ~ alone; the list adds the other five. A space
    // becomes %20, not +.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}
