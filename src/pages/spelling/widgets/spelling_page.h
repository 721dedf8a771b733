#pragma once

#include "pages/spelling/logics/spelling_page_logic.h"

#include <QWidget>

#include <memory>

class MouseHover;
class QStackedLayout;
class QVBoxLayout;
class SpellingRoomGrid;
class SpellingOwnRoomCard;
class EmptyDataPlaceholder;

// The third tab of the main window: the lobby of the writing rooms. Six actions along the top;
// below, the notice for a signed-out user, the card of the user's unfinished room, or the grid
// of the server's rooms. Its dialogs open through `presenter` (never null), which it hands to its
// controller.
class SpellingPage : public QWidget {
    Q_OBJECT
public:
    explicit SpellingPage(std::shared_ptr<SpellingPagePresenter> presenter, QWidget* parent = nullptr);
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

private:
    void redraw();

    std::shared_ptr<SpellingPagePresenter> presenter_;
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
