// How long a window's UI thread keeps the user waiting: sends the window manager's ping
// (_NET_WM_PING) to a window every 10 ms, one at a time, and measures how long each answer takes;
// a Qt program answers it from its UI thread's event loop. Prints the longest wait, the waits over
// 50 and 100 ms and the time spent waiting over 100 ms.
//   ui_ping WINDOW_ID SECONDS
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_ping WINDOW_ID SECONDS\n");
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The answer goes to the root window for whoever listens to its substructure.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    std::vector<double> waits;
    const double end = nowMs() + seconds * 1000;
    uint32_t serial = 1;
    while (nowMs() < end) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial; // the time stamp, used here to tell the answers apart
        event.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        const double sent = nowMs();
        bool answered = false;
        while (!answered && nowMs() - sent < 5'000) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                if (xcb_connection_has_error(c))
                    return 1;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                answered = m->data.data32[0] == ping && m->data.data32[1] == serial;
            }
            std::free(e);
        }
        if (!answered) {
            std::printf("no answer to the ping within 5 s\n");
            return 1;
        }
        waits.push_back(nowMs() - sent);
        ++serial;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double longest = 0, over100 = 0;
    int n50 = 0, n100 = 0;
    for (double w : waits) {
        longest = std::max(longest, w);
        n50 += w > 50;
        n100 += w > 100;
        over100 += w > 100 ? w : 0;
    }
    std::printf("pings %zu longest %.0f ms over50 %d over100 %d waited-over100 %.0f ms\n", waits.size(),
                longest, n50, n100, over100);
    xcb_disconnect(c);
    return 0;
}
