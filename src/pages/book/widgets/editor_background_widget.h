#pragma once

#include "pages/book/logics/editor_config_logic.h"

#include <QPixmap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

// The editor background: the page colour in dark mode, else the chosen colour, built-in image
// (stretched) or own image (scaled to cover). Repaints whenever the configuration changes. When
// what it paints covers it whole, it says so: the window then paints nothing under it.
//
// A picture is read and decoded on the image decoding worker, with its bounds (file size, pixel
// count), at about the screen's size; until it arrives, and when it is no picture, nothing is
// painted. A picture decoded before (by another background of the same window) shows at once.
class EditorBackgroundWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditorBackgroundWidget(EditorConfigLogic* config, QWidget* parent = nullptr);

    // The colour it paints when that is one opaque colour, else none (a picture, a translucent
    // colour, nothing).
    std::optional<QColor> solidColor() const;
    // The read of the last picture asked for has ended (decoded or refused).
    bool isPictureSettled() const { return !picturePath_.isEmpty() && pictureSettled_; }
    // Whether a decoded picture is held.
    bool hasPicture() const { return !pixmap_.isNull(); }

Q_SIGNALS:
    // The read of the current picture has ended, decoded or not.
    void pictureSettled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Asks for the picture of `bg` (an image kind) unless it is the one held or on its way.
    // True when the held picture is that one.
    bool want(const EditorBackground& bg);
    QCoro::Task<> load(QString path, QSize box);
    void arrived(const QString& path, const QImage& image);

    EditorConfigLogic* config_;
    QString picturePath_;
    bool pictureSettled_ = false;
    QPixmap pixmap_;
    // The own image scaled to cover the widget, kept while the picture and the size stay.
    QPixmap cover_;
    QSize coverFor_;
};
