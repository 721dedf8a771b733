#include "pages/book/widgets/editor_background_widget.h"

#include "pages/book/logics/editor_config_logic.h"

#include <QPainter>

EditorBackgroundWidget::EditorBackgroundWidget(EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , config_(config) {
    if (config_)
        connect(config_, &BaseLogic::changed, this, qOverload<>(&QWidget::update));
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
        const QString path =
            bg.kind == EditorBackground::Kind::assetImage ? QStringLiteral(":/") + bg.path : bg.path;
        if (path != pixmapPath_) {
            pixmapPath_ = path;
            pixmap_ = QPixmap(path);
        }
        if (pixmap_.isNull())
            return;
        if (bg.kind == EditorBackground::Kind::assetImage) {
            painter.drawPixmap(rect(), pixmap_);
        } else {
            // Cover: scaled to fill, centred, the overflow cut.
            const QPixmap scaled =
                pixmap_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        }
        return;
    }
    case EditorBackground::Kind::empty:
        return;
    }
}
