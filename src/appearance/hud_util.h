#pragma once

#include <QString>

// Shows the user something briefly (a toast) or that work is under way (the loading layer).
// The lower layers call these statics; the window's overlay host presents them. Until a
// presenter is installed (early start-up, headless tests) toasts are only logged.
class HudPresenter {
public:
    virtual ~HudPresenter() = default;
    virtual void showToast(const QString& msg) = 0;
    // A toast the server caused (a pushed packet), not the user: it may be dropped in a flood.
    virtual void showServerToast(const QString& msg) { showToast(msg); }
    virtual void showLoading(const QString& msg) = 0;
    virtual void dismiss() = 0;
};

class HUDUtil {
public:
    // A toast answering what the user did.
    static void showToast(const QString& msg);
    // A toast for what the server pushed: it waits behind the user's own toasts, a repeated text is
    // shown once in a while, and a flood of them is cut short.
    static void showServerToast(const QString& msg);
    static void showLoading(const QString& msg = QStringLiteral("加载中"));
    static void dismiss();

    // The presenter is not owned; pass nullptr to remove it.
    static void setPresenter(HudPresenter* presenter);
    static HudPresenter* presenter();
};
