#pragma once

#include <QWidget>

class QVBoxLayout;

// A tab page of the settings dialog: its own ground, the tab header and a body that the page
// rebuilds from the settings whenever something changed. The rows keep no state of their own.
class SettingsTabPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTabPage(const QString& title, QWidget* parent = nullptr);
    // Drops the body's rows and builds them again.
    void rebuild();

protected:
    virtual void buildBody(QVBoxLayout* body) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* bodyHost_ = nullptr;
};
