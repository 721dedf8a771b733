/*
 * Draws a caption strip with a centred title and optional buttons, and acts on whatever window()
 * it sits in. Minimise and close emit a request signal and then act; the maximise button and a
 * double click share toggleMaximised(). A drag is handed to the window system if it accepts, and
 * is otherwise followed by hand from press to release through dragging_ and dragOffset_.
 */
#include "widget/window_title_bar.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
// A caption button: a painted glyph, the separator colour behind it while hovered (the red
// accent behind the close button).
class CaptionButton : public MouseHover {
public:
    enum class Glyph { minimise, maximise, close };
    CaptionButton(Glyph glyph, QWidget* parent)
        : MouseHover(parent)
        , glyph_(glyph) {
        setFixedSize(40, WindowTitleBar::barHeight);
        setCursor(Qt::PointingHandCursor);
        // The button has no text, only a painted glyph, so assistive tools depend on this name.
        setAccessibleName(glyph == Glyph::minimise   ? QStringLiteral("最小化")
                          : glyph == Glyph::maximise ? QStringLiteral("最大化")
                                                     : QStringLiteral("关闭"));
        // Hovering changes the background and, on the close button, the glyph colour, so both
        // entering and leaving need a repaint.
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool close = glyph_ == Glyph::close;
        if (isHovered())
            p.fillRect(rect(), close ? QColor::fromRgba(ThemeUtil::redAccentColor)
                                     : ThemeUtil::containerSeparatorColor());
        p.setPen(QPen(isHovered() && close ? QColor(Qt::white) : ThemeUtil::titleColor(), 1.1));
        // QRectF gives the true middle: 20 for a width of 40, where the integer QRect::center()
        // would give 19.
        const QPointF c = QRectF(rect()).center();
        switch (glyph_) {
        case Glyph::minimise:
            p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
            break;
        case Glyph::maximise:
            // Asked at paint time, so the button keeps no copy of the window's state that could
            // fall behind.
            if (window()->isMaximized()) {
                // Restore: a smaller window in front of another.
                p.drawRect(QRectF(c.x() - 5, c.y() - 3, 8, 8));
                // Only the edges of the rear square that show are drawn: the line starts on the
                // front square's top edge and ends on its right edge.
                p.drawPolyline(QPolygonF({c + QPointF(-3, -3), c + QPointF(-3, -5), c + QPointF(5, -5),
                                          c + QPointF(5, 3), c + QPointF(3, 3)}));
            } else {
                p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            }
            break;
        case Glyph::close:
            p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
            p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
            break;
        }
    }

private:
    Glyph glyph_;
};
} // namespace

WindowTitleBar::WindowTitleBar(const QString& title, QWidget* parent, bool withButtons)
    : QWidget(parent)
    , title_(title) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Takes the spare width and so pushes the buttons added after it to the right end.
    row->addStretch();
    // A bar without buttons still shows its title, drags the window and answers a double click.
    if (!withButtons)
        return;
    auto* minimise = new CaptionButton(CaptionButton::Glyph::minimise, this);
    auto* maximise = new CaptionButton(CaptionButton::Glyph::maximise, this);
    auto* close = new CaptionButton(CaptionButton::Glyph::close, this);
    minimise->setObjectName(QStringLiteral("captionMinimise"));
    maximise->setObjectName(QStringLiteral("captionMaximise"));
    close->setObjectName(QStringLiteral("captionClose"));
    // window() is looked up at each tap, not stored, because the bar may be put into another
    // window after construction.
    minimise->setOnTap([this](QWidget*, QPoint) {
        Q_EMIT minimiseRequested();
        QWidget* w = window();
        w->isMinimized() ? w->showNormal() : w->showMinimized();
    });
    maximise->setOnTap([this](QWidget*, QPoint) { toggleMaximised(window()); });
    close->setOnTap([this](QWidget*, QPoint) {
        // Emitted before close(), so directly connected listeners run while the window is still
        // open.
        Q_EMIT closeRequested();
        window()->close();
    });
    row->addWidget(minimise);
    row->addWidget(maximise);
    row->addWidget(close);
}

void WindowTitleBar::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    update();
}

void WindowTitleBar::toggleMaximised(QWidget* window) {
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

QSize WindowTitleBar::sizeHint() const {
    return {400, barHeight};
}

void WindowTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont f = pixelSized(font(), 14);
    p.setFont(f);
    p.setPen(ThemeUtil::titleColor());
    // Centred on the whole strip; the buttons' width is kept free on both sides.
    const int buttons = 3 * 40;
    // A bar 400 px wide leaves the middle 160 px for the title, and a longer one is elided to fit.
    // The 40 is CaptionButton's fixed width and must change with it.
    const QRect box = rect().adjusted(buttons, 0, -buttons, 0);
    p.drawText(box, Qt::AlignCenter, TextUtil::elided(title_, f, box.width()));
}

void WindowTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The handle is null as long as the window has no native counterpart.
    QWindow* handle = window()->windowHandle();
    // Once the system runs the move, the bar must not move the window as well, so dragging_ stays
    // false.
    if (handle && handle->startSystemMove())
        return;
    dragging_ = true;
    // The pointer's distance from the frame's corner, in global coordinates. With the frame at
    // (100, 50) and a press at (130, 60) it is (30, 10); a pointer at (200, 90) then puts the
    // frame at (170, 80). The frame is used, not the client area, because move() places a window
    // by its frame.
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent*) {
    // Cleared whichever button comes up; after a system move it was not set in the first place.
    dragging_ = false;
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the double click in place of the second press, so that press starts no drag
    // while the window changes size.
    if (event->button() == Qt::LeftButton)
        toggleMaximised(window());
}
