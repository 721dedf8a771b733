#include "widget/window_title_bar.h"

#include "appearance/theme_util.h"
#include "widget/mouse_hover.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
// A caption button: a painted glyph, the page background behind it while hovered.
class CaptionButton : public MouseHover {
public:
    enum class Glyph { minimise, close };
    CaptionButton(Glyph glyph, QWidget* parent)
        : MouseHover(parent)
        , glyph_(glyph) {
        setAccessibleName(glyph == Glyph::close ? QStringLiteral("关闭") : QStringLiteral("最小化"));
        setFixedSize(46, WindowTitleBar::barHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered())
            p.fillRect(rect(), glyph_ == Glyph::close ? QColor::fromRgba(ThemeUtil::redAccentColor)
                                                      : ThemeUtil::containerSeparatorColor());
        p.setPen(
            QPen(isHovered() && glyph_ == Glyph::close ? QColor(Qt::white) : ThemeUtil::titleColor(), 1.2));
        const QPointF c = QRectF(rect()).center();
        if (glyph_ == Glyph::minimise) {
            p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        } else {
            p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
            p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
        }
    }

private:
    Glyph glyph_;
};
} // namespace

WindowTitleBar::WindowTitleBar(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    auto* minimise = new CaptionButton(CaptionButton::Glyph::minimise, this);
    auto* close = new CaptionButton(CaptionButton::Glyph::close, this);
    minimise->setOnTap([this](QWidget*, QPoint) {
        Q_EMIT minimiseRequested();
        window()->showMinimized();
    });
    close->setOnTap([this](QWidget*, QPoint) {
        Q_EMIT closeRequested();
        window()->close();
    });
    row->addWidget(minimise);
    row->addWidget(close);
}

QSize WindowTitleBar::sizeHint() const {
    return {400, barHeight};
}

void WindowTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(ThemeUtil::titleColor());
    p.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

void WindowTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}
