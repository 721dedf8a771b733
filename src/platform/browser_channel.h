#pragma once

#include "platform/browser_window.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

// The login browser runs in a helper process (so that the studio never loads the browser engine).
// The two speak in lines of JSON, one message a line: the studio writes to the helper's standard
// input, the helper answers on its standard output.
//
//   studio → helper:  {"type":"open", <window options>}   {"type":"load","url":…}   {"type":"close"}
//   helper → studio:  {"type":"opened"}   {"type":"navigated","url":…}   {"type":"closed"}
//
// The helper reports every main-frame navigation, redirects included, and "closed" when the user
// closed the window. Either side takes a line it cannot read as nothing: the other process may be
// a different build, or a library may have printed into the stream.
namespace BrowserChannel {

struct Message {
    enum class Type { open, load, close, opened, navigated, closed };
    Type type = Type::close;
    BrowserWindowOptions options; // open
    QUrl url;                     // load, navigated
};

QByteArray openLine(const BrowserWindowOptions& options);
QByteArray loadLine(const QUrl& url);
QByteArray closeLine();
QByteArray openedLine();
QByteArray navigatedLine(const QUrl& url);
QByteArray closedLine();

// One line without its line break. Nullopt for anything that is not a whole, known message (not
// JSON, not an object, an unknown type, an address that is not a valid absolute URL).
std::optional<Message> parse(const QByteArray& line);

// A line longer than this is no message of ours: the stream is broken.
constexpr qsizetype maxLineBytes = 64 * 1024;

// Cuts a byte stream into lines.
class LineReader {
public:
    void append(const QByteArray& bytes);
    // The next whole line without its break; nullopt when no whole line is buffered.
    std::optional<QByteArray> next();
    // More than maxLineBytes arrived without a line break.
    bool overflowed() const { return overflowed_; }

private:
    QByteArray buffer_;
    bool overflowed_ = false;
};

} // namespace BrowserChannel
