#pragma once

#include "event/event_bus.h"

#include <QWidget>

class Navigator;
class OverlayHost;

// The root view: the routes "/" and "/bookEditor" under the overlay host, the theme, the locale.
// Controllers put while a route builds belong to that route and leave with it; dialogs shown over
// a route close when it goes.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    static MyApp* instance();
    Navigator* navigator() const { return navigator_; }
    OverlayHost* overlay() const { return overlay_; }

    static constexpr int editorSlideMs = 280;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the editor's controllers need of the window: its route, closing, sync and toasts.
    void installEditorWindowPort();

    // The author learns once of each writing file that cannot be written, as the shelf shows it.
    void tellWhenLibraryIsReadOnly();

    QWidget* scaleBox_;
    OverlayHost* overlay_;
    Navigator* navigator_;
    EventBus::Subscription loginSub_;
    EventBus::Subscription logoutSub_;
};
