/*
 * Accepts the marker followed by one or two 64-bit decimal integers and returns them; a wrong
 * count, another first argument or a failed conversion gives nullopt.
 */
#include "widget/webview_title_bar.h"

std::optional<WebviewTitleBar::Args> WebviewTitleBar::parse(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3 || args.first() != marker)
        return std::nullopt;
    Args out;
    bool ok = false;
    out.windowId = args.at(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (args.size() == 3) {
        out.extra = args.at(2).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return out;
}
