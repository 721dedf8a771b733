#pragma once

#include <QWidget>

// The card of an attached pop-up (context menus, the user menu): `width` wide in the container
// colour with 5 px corners, inside a soft shadow of `shadow` px on every side.
class PopupCard : public QWidget {
    Q_OBJECT
public:
    explicit PopupCard(int width, int shadow, QWidget* parent = nullptr);
    int shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int shadow_;
};
