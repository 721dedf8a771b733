#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct xcb_connection_t;

namespace quill_test {

// Another program on the test's X display: a window of its own that can take the keyboard and
// counts the keys it receives. Keys are typed through xdotool (the XTEST extension), as a
// keyboard would type them.
class X11TestClient {
public:
    X11TestClient();
    ~X11TestClient();
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

    bool isConnected() const { return window_ != 0; }
    // Gives this client's window the keyboard.
    void focus();
    // Gives another window the keyboard, as a click there would (without a window manager a
    // program's own activation request carries an older time than this client's and is ignored).
    void focus(quint32 window);
    // The presses of keys other than modifiers received so far.
    int pressCount();

    // Types each combination in xdotool's names ("ctrl+k", "Tab"), pressed and released in turn.
    static void type(const QStringList& combinations);

private:
    xcb_connection_t* connection_ = nullptr;
    quint32 window_ = 0;
    QList<quint8> modifierCodes_;
    int presses_ = 0;
};

} // namespace quill_test
