#include "pages/book/widgets/editor_background_widget.h"

#include <QPainter>

EditorBackgroundWidget::EditorBackgroundWidget(EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , config_(config) {
    if (config_)
        connect(config_, &BaseLogic::changed, this, &EditorBackgroundWidget::refresh);
    refresh();
}

std::optional<QColor> EditorBackgroundWidget::solidColor() const {
    if (!config_)
        return std::nullopt;
    const EditorBackground bg = config_->currentBackground();
    if (bg.kind != EditorBackground::Kind::color || bg.color.alpha() != 255)
        return std::nullopt;
    return bg.color;
}

void EditorBackgroundWidget::refresh() {
    bool covers = false;
    if (config_) {
        const EditorBackground bg = config_->currentBackground();
        switch (bg.kind) {
        case EditorBackground::Kind::color:
            covers = bg.color.alpha() == 255;
            break;
        case EditorBackground::Kind::assetImage:
        case EditorBackground::Kind::fileImage: {
            const QPixmap& pixmap = picture(bg);
            covers = !pixmap.isNull() && !pixmap.hasAlphaChannel();
            break;
        }
        case EditorBackground::Kind::empty:
            break;
        }
    }
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
    update();
}

const QPixmap& EditorBackgroundWidget::picture(const EditorBackground& bg) {
    const QString path =
        bg.kind == EditorBackground::Kind::assetImage ? QStringLiteral(":/") + bg.path : bg.path;
    if (path != pixmapPath_) {
        pixmapPath_ = path;
        pixmap_ = QPixmap(path);
        cover_ = QPixmap();
    }
    return pixmap_;
}

void EditorBackgroundWidget::paintEvent(QPaintEvent*) {
    if (!config_)
        return;
    const EditorBackground bg = config_->currentBackground();
    QPainter painter(this);
    switch (bg.kind) {
    case EditorBackground::Kind::color:
        painter.fillRect(rect(), bg.color);
        return;
    case EditorBackground::Kind::assetImage:
    case EditorBackground::Kind::fileImage: {
        const QPixmap& pixmap = picture(bg);
        if (pixmap.isNull())
            return;
        if (bg.kind == EditorBackground::Kind::assetImage) {
            painter.drawPixmap(rect(), pixmap);
        } else {
            // Cover: scaled to fill, centred, the overflow cut. Scaled once per size: every key
            // typed repaints a part of it.
            if (cover_.isNull() || coverFor_ != size()) {
                coverFor_ = size();
                cover_ = pixmap.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            }
            painter.drawPixmap((width() - cover_.width()) / 2, (height() - cover_.height()) / 2, cover_);
        }
        return;
    }
    case EditorBackground::Kind::empty:
        return;
    }
}
