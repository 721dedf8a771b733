#pragma once

#include "pages/spelling/logics/spelling_page_logic.h"

#include <QWidget>

#include <memory>

class MainPagePresenter;
class OverlayHost;
class MouseHover;
class QStackedLayout;
class QVBoxLayout;
class SpellingRoomGrid;
class SpellingOwnRoomCard;
class EmptyDataPlaceholder;

// The third tab of the main window: the lobby of the writing rooms. Six actions along the top;
// below, the notice for a signed-out user, the card of the user's unfinished room, or the grid
// of the server's rooms. It opens its own dialogs itself (it is its controller's presenter); the
// login and the room window open through the main window's `presenter`.
class SpellingPage : public QWidget, public SpellingPagePresenter {
    Q_OBJECT
public:
    explicit SpellingPage(std::shared_ptr<MainPagePresenter> presenter, QWidget* parent = nullptr);
    ~SpellingPage() override;

    SpellingPageLogic* logic() const { return logic_; }
    // The top bar's buttons by their labels.
    MouseHover* topButton(const QString& label) const;
    QStringList topButtonLabels() const;
    SpellingRoomGrid* grid() const { return grid_; }
    // The placeholder's message, or "" when the content is no placeholder.
    QString placeholderText() const;
    // The own-room card when it shows, else null.
    SpellingOwnRoomCard* ownRoomCard() const;

    // The presenter.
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

    void redraw();

    std::shared_ptr<MainPagePresenter> presenter_;
    SpellingPageLogic* logic_;
    QList<MouseHover*> buttons_;
    QStackedLayout* stack_ = nullptr;
    EmptyDataPlaceholder* signedOut_ = nullptr;
    EmptyDataPlaceholder* empty_ = nullptr;
    QWidget* ownArea_ = nullptr;
    QVBoxLayout* ownColumn_ = nullptr;
    SpellingOwnRoomCard* ownCard_ = nullptr;
    SpellingRoomGrid* grid_ = nullptr;
};

// The cards of the lobby in ceil((width - 15) / 415) columns, 15 px around and between them.
class SpellingRoomGrid : public QWidget {
    Q_OBJECT
public:
    explicit SpellingRoomGrid(QWidget* parent = nullptr);

    // Replaces every card; a tap on a waiting room's card goes to `tap`.
    void setRooms(const QList<RoomEntity>& rooms, const std::function<void(const RoomEntity&)>& tap);
    QList<class SpellingRoomCard*> cards() const { return cards_; }
    int columns() const { return SpellingPageLogic::columnCount(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<class SpellingRoomCard*> cards_;
};
