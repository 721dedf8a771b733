// Measures how long a running studio's UI thread keeps an author waiting, from outside the process:
// every few milliseconds it asks the owner of the clipboard for the clipboard's formats and times
// the answer, which Qt gives from its UI thread's event loop. Copy something in the studio first
// (a word in the editor, Ctrl+C), so that it owns the clipboard.
//
//     quill_ui_probe <seconds> [interval ms]
//
// prints the number of questions, the median and the longest answer time in milliseconds, and
// whether the last one was still unanswered at the end, then each answer slower than 30 ms with
// the second it was asked at. Run it under the same DISPLAY.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seconds> [interval ms]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 5;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom property = XInternAtom(display, "QUILL_UI_PROBE", False);
    if (XGetSelectionOwner(display, clipboard) == None) {
        std::fprintf(stderr, "nobody owns the clipboard: copy something in the studio first\n");
        return 1;
    }
    const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    std::vector<double> answers;
    std::vector<std::pair<double, double>> slow; // (asked at, ms)
    bool waiting = false;
    Clock::time_point asked;
    const auto start = Clock::now();
    auto lastAsked = start - std::chrono::hours(1);
    while (msSince(start) < seconds * 1000) {
        // One question at a time: a stalled window answers the first one late, not a queue of them.
        if (!waiting && msSince(lastAsked) >= intervalMs) {
            XConvertSelection(display, clipboard, targets, property, own, CurrentTime);
            XFlush(display);
            asked = lastAsked = Clock::now();
            waiting = true;
        }
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type != SelectionNotify || !waiting)
                continue;
            answers.push_back(msSince(asked));
            if (answers.back() > 30)
                slow.emplace_back(std::chrono::duration<double>(asked - start).count(), answers.back());
            waiting = false;
            XDeleteProperty(display, own, property);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A question still open counts with the time it has waited so far.
    if (waiting) {
        answers.push_back(msSince(asked));
        if (answers.back() > 30)
            slow.emplace_back(std::chrono::duration<double>(asked - start).count(), answers.back());
    }
    if (answers.empty()) {
        std::printf("no answers\n");
        return 1;
    }
    std::sort(answers.begin(), answers.end());
    std::printf("questions %zu median %.1f ms longest %.1f ms%s\n", answers.size(),
                answers[answers.size() / 2], answers.back(), waiting ? " (the last unanswered)" : "");
    for (const auto& [at, ms] : slow)
        std::printf("slow at %.3f s: %.1f ms\n", at, ms);
    XCloseDisplay(display);
    return 0;
}
