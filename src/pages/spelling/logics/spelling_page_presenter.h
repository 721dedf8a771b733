#pragma once

#include "entity/room_entity.h"

#include <QString>

#include <functional>

// What the writing rooms open on screen: the lobby's dialogs, and what the room session shows (the
// room window, the floating entry, the ranking, the notices). The studio hands one to the page
// and one to the session; tests record them. Without one the session shows nothing but toasts.
class SpellingPagePresenter {
public:
    virtual ~SpellingPagePresenter() = default;
    virtual void showLogin() = 0;
    // The create form; `created` gets the server's room after the form has closed.
    virtual void showCreateRoom(std::function<void(const RoomEntity&)> created) = 0;
    virtual void showRecords() = 0;
    // The overlay of the joined room.
    virtual void showRoom() = 0;
    // "搜索房间": the room number typed.
    virtual void askRoomNumber(std::function<void(const QString&)> confirmed) = 0;
    // "房间密码": the password typed.
    virtual void askRoomPassword(std::function<void(const QString&)> confirmed) = 0;
    // "请选择房间类型": 0 word count, 1 duration.
    virtual void askRoomMode(std::function<void(int index)> chosen) = 0;

    // The session's views; the lobby shows none of them, so by default nothing opens.
    // The floating entry over the whole window while a room is joined, and its removal.
    virtual void showGlobalEntry() {}
    virtual void dismissGlobalEntry() {}
    // The ranking of the room `roomId`.
    virtual void showRank(qint64 /*roomId*/) {}
    // A notice with the single button "我知道了" that neither the mask nor Esc closes.
    virtual void showNotice(const QString& /*title*/, const QString& /*content*/) {}
};
