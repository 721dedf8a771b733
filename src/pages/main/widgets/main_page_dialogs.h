#pragma once

#include <functional>

class QWidget;

// The dialogs the main window opens that come with the account and settings screens. Each is
// installed by the screen that builds it; until then its entry does nothing.
struct MainPageDialogs {
    std::function<void()> login;       // LoginDialog
    std::function<void()> settings;    // SettingsDialog
    std::function<void()> notices;     // NoticeDialog
    std::function<void(int tab)> help; // HelpDialog
    std::function<void()> tasks;       // TaskDialog
    std::function<void()> editUser;    // EditUserDialog
    std::function<void()> room;        // SpellingRoomDialog

    static MainPageDialogs& instance();
};
