/*
 * Paints a clickable warning while the sync engine reports unsaved-to-cloud data, and shrinks to
 * nothing otherwise. Each dirty-data event runs refresh(), which reads the flag, then sets the
 * size and cursor and asks for a repaint.
 */
#include "pages/bookshelf/widgets/dirty_tip_widget.h"

#include "appearance/theme_util.h"
#include "event/events.h"
#include "pages/bookshelf/logics/shelf_presenter.h"
#include "services/sync/sync_util.h"
#include "widget/pixel_font.h"

#include <QPainter>

DirtyTipWidget::DirtyTipWidget(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent)
    : MouseHover(parent) {
    // The font must be set before the first refresh(), because sizeHint() measures the text with
    // it.
    QFont f = pixelFont(font(), 12, QFont::DemiBold);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setOnTap([this, presenter = std::move(presenter)](QWidget*, QPoint) {
        if (shown_)
            presenter->openDataSync();
    });
    dirtySub_ = eventBus().on<DirtyDataUpdateEvent>([this](const auto&) { refresh(); });
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    refresh();
}

// Collapsed rather than hidden while there is nothing to tell, so that the header's layout keeps
// its place whether or not the tip has been shown yet.
void DirtyTipWidget::refresh() {
    // The flag is read from SyncUtil, not from the event, so the first call from the constructor
    // works without any event.
    shown_ = SyncUtil::instance().isExistsDirty;
    if (shown_)
        setFixedSize(sizeHint());
    else
        setFixedSize(0, 0);
    setCursor(shown_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize DirtyTipWidget::sizeHint() const {
    // Leaves 6 pixels on each side of the centred text: an advance of 84 gives a size of 96 by 26.
    return {fontMetrics().horizontalAdvance(text) + 12, 26};
}

void DirtyTipWidget::paintEvent(QPaintEvent*) {
    if (!shown_)
        return;
    QPainter p(this);
    if (isHovered())
        p.fillRect(rect(), ThemeUtil::containerSeparatorColor());
    p.setPen(QColor::fromRgba(ThemeUtil::redAccentColor));
    p.drawText(rect(), Qt::AlignCenter, text);
}
