/*
 * Paints a colour or a picture behind the editor and keeps the widget's opaque flag in step with
 * it. A configuration change runs refresh(), which asks want() for the picture; want() takes it
 * from the loader's cache or starts load(), whose result comes back through arrived() and leads to
 * another refresh(). picturePath_ ties these steps together: it names the picture last asked for,
 * and the pixmaps and the settled flag belong to that path.
 */
#include "pages/book/widgets/editor_background_widget.h"

#include "base/async.h"
#include "services/images/local_image_loader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
// The largest screen in device pixels: a background never shows more of its picture.
QSize pictureBox() {
    QSize box;
    // Width and height grow separately, so the box can mix two screens: 2560 x 1440 and 1080 x
    // 1920 give 2560 x 1920. A screen of 1440 x 900 at ratio 2 counts as 2880 x 1800.
    for (const QScreen* screen : QGuiApplication::screens())
        box = box.expandedTo((QSizeF(screen->size()) * screen->devicePixelRatio()).toSize());
    return box.isEmpty() ? QSize(1920, 1080) : box;
}
} // namespace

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
        case EditorBackground::Kind::fileImage:
            want(bg);
            covers = !pixmap_.isNull() && !pixmap_.hasAlphaChannel();
            break;
        case EditorBackground::Kind::empty:
            break;
        }
    }
    // Set on each refresh, also back to false: with the attribute on, Qt does not clear the area
    // first, so pixels the paint leaves out or blends would show old content. A picture still
    // loading therefore counts as not covering.
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
    update();
}

bool EditorBackgroundWidget::want(const EditorBackground& bg) {
    const QString path =
        bg.kind == EditorBackground::Kind::assetImage ? QStringLiteral(":/") + bg.path : bg.path;
    // True here can also mean that the read is still running or gave no picture, so callers test
    // pixmap_ as well. A refused path is not read again at every repaint.
    if (path == picturePath_)
        return true;
    // Recorded before the load starts, because arrived() compares its path with this one. The old
    // pixmaps go at the same time, so the former picture is not painted for the new path.
    picturePath_ = path;
    pictureSettled_ = false;
    pixmap_ = QPixmap();
    cover_ = QPixmap();
    const QSize box = pictureBox();
    const QImage kept = LocalImageLoader::cached(path, box);
    if (!kept.isNull()) {
        pictureSettled_ = true;
        pixmap_ = QPixmap::fromImage(kept);
        return true;
    }
    auto task = load(path, box);
    fireAndForget(std::move(task), QStringLiteral("EditorBackgroundWidget.load"));
    return false;
}

QCoro::Task<> EditorBackgroundWidget::load(QString path, QSize box) {
    // The widget may be gone when the read ends. The path is a parameter by value, so the
    // coroutine keeps its own copy across the wait.
    QPointer<EditorBackgroundWidget> self(this);
    LocalImageLoader::Locate locate = [path]() -> std::optional<QString> { return path; };
    auto loading =
        LocalImageLoader::load(std::move(locate), box, Qt::KeepAspectRatioByExpanding, false, path);
    const LocalImageLoader::Picture picture = co_await std::move(loading);
    if (self)
        self->arrived(path, picture.image);
}

void EditorBackgroundWidget::arrived(const QString& path, const QImage& image) {
    // Another picture was chosen meanwhile: its own read answers for it.
    if (path != picturePath_)
        return;
    pictureSettled_ = true;
    pixmap_ = QPixmap::fromImage(image);
    cover_ = QPixmap();
    // want() now finds the same path and starts no read; this pass works out the opaque flag from
    // the new pixmap and repaints, before listeners hear of it. A null image leaves the background
    // unpainted.
    refresh();
    Q_EMIT pictureSettled();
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
        if (!want(bg) || pixmap_.isNull())
            return;
        if (bg.kind == EditorBackground::Kind::assetImage) {
            painter.drawPixmap(rect(), pixmap_);
        } else {
            // Cover: scaled to fill, centred, the overflow cut. Scaled once per size: every key
            // typed repaints a part of it.
            if (cover_.isNull() || coverFor_ != size()) {
                coverFor_ = size();
                cover_ = pixmap_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            }
            // The offsets are zero or negative: a 2000 x 1000 picture in an 800 x 800 widget is
            // scaled to 1600 x 800 and drawn at x -400, which cuts 400 px from each side.
            painter.drawPixmap((width() - cover_.width()) / 2, (height() - cover_.height()) / 2, cover_);
        }
        return;
    }
    case EditorBackground::Kind::empty:
        return;
    }
}
