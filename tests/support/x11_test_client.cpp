/*
 * Opens an xcb connection of its own to the display in DISPLAY, so the X server sees a client
 * separate from Qt's. The constructor maps a window that listens for keys and collects the
 * modifier keycodes; pressCount later drains the event queue and checks each press against them.
 * If connecting fails, window_ stays 0 and the other methods do nothing.
 */
#include "support/x11_test_client.h"

#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quill_test {

X11TestClient::X11TestClient() {
    connection_ = xcb_connect(nullptr, nullptr);
    // A failed connection still has to be released with xcb_disconnect, so it stays in connection_
    // for the destructor.
    if (!connection_ || xcb_connection_has_error(connection_))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const quint32 window = xcb_generate_id(connection_);
    const quint32 mask = XCB_CW_EVENT_MASK;
    const quint32 events[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 300, 300, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, events);
    xcb_map_window(connection_, window);

    // Waiting for this reply also sends the create and map requests queued above.
    auto mapping =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mapping); ++i)
            if (codes[i])
                modifierCodes_ << codes[i];
        std::free(mapping);
    }
    window_ = window;
}

X11TestClient::~X11TestClient() {
    if (connection_)
        xcb_disconnect(connection_);
}

void X11TestClient::focus() {
    focus(window_);
}

void X11TestClient::focus(quint32 window) {
    if (!window || !connection_)
        return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // A round trip: the focus has moved when it returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// The total is never reset, so compare the counts before and after typing. Typing "ctrl+k" adds
// one: the press of ctrl is filtered out by its keycode.
int X11TestClient::pressCount() {
    if (!connection_)
        return 0;
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (!modifierCodes_.contains(key->detail))
                ++presses_;
        }
        std::free(event);
    }
    return presses_;
}

void X11TestClient::type(const QStringList& combinations) {
    QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + combinations);
}

} // namespace quill_test
