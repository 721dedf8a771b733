#pragma once

#include <QStringList>

#include <optional>

// A run of the program that is only the title bar of one of the login windows. It is recognised
// before anything else of the start-up happens: such a run shows an empty view and nothing more
// (no settings, no log set-up, no main window).
class WebviewTitleBar {
public:
    struct Args {
        qint64 windowId = 0;
        qint64 extra = 0; // the optional third argument, 0 when absent
    };

    // `args` without the program name: "web_view_title_bar", the window's integer id, an optional
    // integer. Anything else is an ordinary start.
    static std::optional<Args> parse(const QStringList& args);

    // Called first thing in main. Returns false at once for an ordinary start; for a title-bar
    // run shows the empty view until it is closed, stores the exit code and returns true.
    static bool runIfTitleBarProcess(int& argc, char** argv, int* exitCode = nullptr);

    static inline const QString marker = QStringLiteral("web_view_title_bar");
};
