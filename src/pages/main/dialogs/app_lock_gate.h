#pragma once

#include <functional>
#include <memory>

class AccountFlowPresenter;
class OverlayHost;

// The app-lock check of the main window, once per process: a main window built again by a
// navigation reset does not ask for the pattern. The main window calls checkOnce at the end of
// its first frame.
class AppLockGate {
public:
    // The first call of the process: with a stored pattern it opens the gesture dialog in verify
    // mode on `host`, whose right pattern calls `onVerified` (after the dialog has closed); without one it
    // calls `onVerified` at once. Later calls do nothing. Returns whether the dialog opened. The
    // SMS removal of a forgotten pattern opens through `presenter` (none: one of its own).
    static bool checkOnce(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> presenter,
                          std::function<void()> onVerified);
    // The same dialog without the once-per-process rule: `onVerified` after the right pattern, or
    // at once when no lock is set. Returns whether the dialog opened.
    static bool verify(OverlayHost& host, std::shared_ptr<AccountFlowPresenter> presenter,
                       std::function<void()> onVerified);

    // Tests start a fresh process here.
    static void resetForTests();
};
