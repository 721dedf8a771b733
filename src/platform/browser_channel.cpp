/*
 * Turns messages between the two processes into lines of JSON and back. Outgoing, a function such
 * as openLine() builds an object and line() ends it with the break at which LineReader cuts on the
 * other side. Incoming bytes go into LineReader::append(), come out of next() one line at a time
 * and go to parse(), which checks each field before it fills a Message. Only LineReader keeps
 * state. One append can complete several lines, so next() has to be called until it returns
 * nullopt.
 */
#include "platform/browser_channel.h"

#include "entity/json_field.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace BrowserChannel {
namespace {
using json = nlohmann::ordered_json;

// The messages built here are flat objects, so the limit leaves ample room and only stops input
// with runaway nesting.
constexpr int maxDepth = 8;
constexpr int maxWindowSide = 10000;

// dump() without an indent writes no line breaks and escapes those inside strings, so the one
// added here is the only break in the message.
QByteArray line(const json& message) {
    return QByteArray::fromStdString(message.dump()) + '\n';
}

std::string text(const QString& value) {
    return value.toStdString();
}

// The fully encoded form has spaces and non-ASCII characters percent-encoded, so the strict parse
// in urlMember() accepts it.
std::string address(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// A missing key reads as "": every text of a message is optional.
std::optional<QString> textMember(const json& object, const char* key) {
    // A key that is present but not readable as text gives nullopt, not "", which lets optionsOf()
    // refuse the message.
    return object.contains(key) ? jsonTextField(object, key) : QString();
}

// Both bounds are inclusive. The fallback stands in for a missing key only; a present value of the
// wrong kind, such as "800" or 800.5, gives nullopt.
std::optional<qint64> intMember(const json& object, const char* key, qint64 fallback, qint64 low,
                                qint64 high) {
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number_integer())
        return std::nullopt;
    const auto value = it->get<qint64>();
    // An unsigned number too large for qint64 turns negative in the conversion, so the lower bound
    // of 0 used by optionsOf() refuses it too.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<QUrl> urlMember(const json& object) {
    const auto text = jsonTextField(object, "url");
    if (!text)
        return std::nullopt;
    // An address without a scheme, such as "example.com/login", parses as a relative URL and is
    // refused below.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

std::optional<BrowserWindowOptions> optionsOf(const json& object) {
    BrowserWindowOptions options;
    const auto title = textMember(object, "title");
    const auto folder = textMember(object, "userDataFolder");
    const auto agent = textMember(object, "userAgentSuffix");
    const auto width = intMember(object, "width", 0, 0, maxWindowSide);
    const auto height = intMember(object, "height", 0, 0, maxWindowSide);
    // The fallback repeats the default of BrowserWindowOptions::titleBarHeight; change the two
    // together.
    const auto barHeight = intMember(object, "titleBarHeight", 10, 0, maxWindowSide);
    const auto barInset = intMember(object, "titleBarTopInset", 0, 0, maxWindowSide);
    const auto maximized = object.find("openMaximized");
    // One bad field refuses the whole message, so options are never half applied: a width of 10000
    // passes, 10001 does not.
    if (!title || !folder || !agent || !width || !height || !barHeight || !barInset ||
        (maximized != object.end() && !maximized->is_boolean()))
        return std::nullopt;
    options.title = *title;
    options.userDataFolder = *folder;
    options.userAgentSuffix = *agent;
    options.size = QSize(int(*width), int(*height));
    options.titleBarHeight = int(*barHeight);
    options.titleBarTopInset = int(*barInset);
    options.openMaximized = maximized != object.end() && maximized->get<bool>();
    return options;
}
} // namespace

// The size has to be set beforehand: a default QSize is -1 by -1, which optionsOf() refuses on the
// other side.
QByteArray openLine(const BrowserWindowOptions& options) {
    json message = json::object();
    message["type"] = "open";
    message["title"] = text(options.title);
    message["width"] = options.size.width();
    message["height"] = options.size.height();
    message["titleBarHeight"] = options.titleBarHeight;
    message["titleBarTopInset"] = options.titleBarTopInset;
    message["openMaximized"] = options.openMaximized;
    message["userDataFolder"] = text(options.userDataFolder);
    message["userAgentSuffix"] = text(options.userAgentSuffix);
    return line(message);
}

QByteArray loadLine(const QUrl& url) {
    return line(json{{"type", "load"}, {"url", address(url)}});
}

QByteArray closeLine() {
    return line(json{{"type", "close"}});
}

QByteArray openedLine() {
    return line(json{{"type", "opened"}});
}

QByteArray navigatedLine(const QUrl& url) {
    return line(json{{"type", "navigated"}, {"url", address(url)}});
}

QByteArray closedLine() {
    return line(json{{"type", "closed"}});
}

std::optional<Message> parse(const QByteArray& line) {
    // Throwing abandons the parse and ends in the catch below. Returning false would merely drop
    // the deep element and accept the rest of the message.
    const auto limitDepth = [](int depth, json::parse_event_t, json&) {
        if (depth > maxDepth)
            throw std::runtime_error("message nested too deeply");
        return true;
    };
    json object;
    try {
        object = json::parse(line.constBegin(), line.constEnd(), limitDepth);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    const auto type = jsonTextField(object, "type");
    if (!type)
        return std::nullopt;
    const QString& name = *type;
    Message message;
    if (name == "open") {
        const auto options = optionsOf(object);
        if (!options)
            return std::nullopt;
        message.type = Message::Type::open;
        message.options = *options;
    } else if (name == "load" || name == "navigated") {
        const auto url = urlMember(object);
        if (!url)
            return std::nullopt;
        message.type = name == "load" ? Message::Type::load : Message::Type::navigated;
        message.url = *url;
    } else if (name == "close") {
        message.type = Message::Type::close;
    } else if (name == "opened") {
        message.type = Message::Type::opened;
    } else if (name == "closed") {
        message.type = Message::Type::closed;
    } else {
        return std::nullopt;
    }
    return message;
}

void LineReader::append(const QByteArray& bytes) {
    if (overflowed_)
        return;
    buffer_.append(bytes);
    // Without a break this is -1, so the whole buffer counts as the tail. A tail of exactly 65536
    // bytes still passes, one more overflows.
    const qsizetype lastBreak = buffer_.lastIndexOf('\n');
    // Only the unfinished tail counts against the limit; whole lines wait to be taken.
    if (buffer_.size() - (lastBreak + 1) > maxLineBytes) {
        // Overflow is final for this reader: later bytes are ignored, and whole lines not yet
        // taken are lost with the buffer.
        overflowed_ = true;
        buffer_.clear();
    }
}

// From "ab\r\ncd" this returns "ab" and keeps "cd". An empty line comes back as an empty array,
// not nullopt, and parse() then refuses it.
std::optional<QByteArray> LineReader::next() {
    const qsizetype at = buffer_.indexOf('\n');
    if (at < 0)
        return std::nullopt;
    QByteArray out = buffer_.left(at);
    buffer_.remove(0, at + 1);
    if (out.endsWith('\r'))
        out.chop(1);
    return out;
}

} // namespace BrowserChannel
