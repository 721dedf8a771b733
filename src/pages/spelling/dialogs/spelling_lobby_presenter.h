#pragma once

#include "pages/spelling/dialogs/spelling_global_entry.h"
#include "pages/spelling/logics/spelling_page_presenter.h"

#include <QPointer>

#include <memory>

class MainPagePresenter;
class OverlayHost;

// The rooms' dialogs as the studio shows them, on the window of the main window's presenter: the
// lobby's own forms and lists, the session's floating entry, ranking and notices here, the login
// and the room window through that presenter. Once the window's overlay has gone nothing opens.
class SpellingLobbyPresenter : public SpellingPagePresenter {
public:
    explicit SpellingLobbyPresenter(std::shared_ptr<MainPagePresenter> main);

    void showLogin() override;
    void showCreateRoom(std::function<void(const RoomEntity&)> created) override;
    void showRecords() override;
    void showRoom() override;
    void askRoomNumber(std::function<void(const QString&)> confirmed) override;
    void askRoomPassword(std::function<void(const QString&)> confirmed) override;
    void askRoomMode(std::function<void(int index)> chosen) override;
    void showGlobalEntry() override;
    void dismissGlobalEntry() override;
    void showRank(qint64 roomId) override;
    void showNotice(const QString& title, const QString& content) override;

    // The floating entry this presenter shows.
    SpellingGlobalEntry& globalEntry() { return entry_; }

private:
    // The window's overlay, from the main window's presenter; null without one.
    OverlayHost* host() const;
    // The main window's presenter while its overlay stays (the session's presenter may outlive the
    // window); null without one.
    MainPagePresenter* main() const;

    std::shared_ptr<MainPagePresenter> main_;
    QPointer<OverlayHost> host_;
    SpellingGlobalEntry entry_;
};
