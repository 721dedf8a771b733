#pragma once

#include <QStringList>

#include <optional>

// A run of the program that is only the title bar of one of the login windows. The start-up asks
// first thing; such a run shows an empty view and nothing more (no settings, no log set-up, no
// main window).
class WebviewTitleBar {
public:
    struct Args {
        qint64 windowId = 0;
        qint64 extra = 0; // the optional third argument, 0 when absent
    };

    // `args` without the program name: "web_view_title_bar", the window's integer id, an optional
    // integer. Anything else is an ordinary start.
    static std::optional<Args> parse(const QStringList& args);

    static inline const QString marker = QStringLiteral("web_view_title_bar");
};
