#pragma once

#include "pages/spelling/logics/spelling_page_logic.h"

#include <memory>

class MainPagePresenter;
class OverlayHost;

// The lobby's dialogs as the studio shows them, on the window of the main window's presenter:
// the lobby's own forms and lists here, the login and the room window through that presenter.
class SpellingLobbyPresenter : public SpellingPagePresenter {
public:
    explicit SpellingLobbyPresenter(std::shared_ptr<MainPagePresenter> main);

    // The window of the joined room on `host`, with its settings form.
    static void showRoomOn(OverlayHost& host);
    // The ranking of the room `roomId` on `host`.
    static void showRankOn(OverlayHost& host, qint64 roomId);

    void showLogin() override;
    void showCreateRoom(std::function<void(const RoomEntity&)> created) override;
    void showRecords() override;
    void showRoom() override;
    void askRoomNumber(std::function<void(const QString&)> confirmed) override;
    void askRoomPassword(std::function<void(const QString&)> confirmed) override;
    void askRoomMode(std::function<void(int index)> chosen) override;

private:
    // The window's overlay, from the main window's presenter; null without one.
    OverlayHost* host() const;

    std::shared_ptr<MainPagePresenter> main_;
};
