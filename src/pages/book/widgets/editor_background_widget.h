#pragma once

#include <QPixmap>
#include <QWidget>

class EditorConfigLogic;

// The editor background: the page colour in dark mode, else the chosen colour, built-in image
// (stretched) or own image (scaled to cover). Repaints whenever the configuration changes.
class EditorBackgroundWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditorBackgroundWidget(EditorConfigLogic* config, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorConfigLogic* config_;
    QString pixmapPath_;
    QPixmap pixmap_;
};
