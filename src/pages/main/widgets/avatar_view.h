#pragma once

#include "widget/mouse_hover.h"

#include <QImage>

class CachedImage;

// The round 65 px avatar of the side bar: the user's picture once loaded, else the logo.
class AvatarView : public MouseHover {
    Q_OBJECT
public:
    explicit AvatarView(QWidget* parent = nullptr);
    // The picture's address; an empty one shows the logo.
    void setPath(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CachedImage* image_;
    QImage logo_;
};
