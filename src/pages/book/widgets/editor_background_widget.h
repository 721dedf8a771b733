#pragma once

#include "pages/book/logics/editor_config_logic.h"

#include <QPixmap>

#include <QWidget>
#include <optional>

// The editor background: the page colour in dark mode, else the chosen colour, built-in image
// (stretched) or own image (scaled to cover). Repaints whenever the configuration changes. When
// what it paints covers it whole, it says so: the window then paints nothing under it.
class EditorBackgroundWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditorBackgroundWidget(EditorConfigLogic* config, QWidget* parent = nullptr);

    // The colour it paints when that is one opaque colour, else none (a picture, a translucent
    // colour, nothing).
    std::optional<QColor> solidColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // The picture of `bg` (an image kind), loaded once per path.
    const QPixmap& picture(const EditorBackground& bg);

    EditorConfigLogic* config_;
    QString pixmapPath_;
    QPixmap pixmap_;
    // The own image scaled to cover the widget, kept while the picture and the size stay.
    QPixmap cover_;
    QSize coverFor_;
};
