/*
 * Builds a titled dialog frame around a caller's body widget and shows it on an overlay host at a
 * size derived from the host's width and the screen limit. The frame leaves a margin for the
 * card's shadow, which layout, painting and sizing all have to count in. Helpers supply a
 * transparent scrolling column for the body and empty a layout for refilling.
 */
#include "widget/content_dialog_frame.h"

#include "appearance/theme_util.h"
#include "platform/pc_screen_util.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

ContentDialogFrame::ContentDialogFrame(const QString& title, QWidget* body, QWidget* titleExtra,
                                       QWidget* parent)
    : QWidget(parent)
    , body_(body)
    , cross_(new DialogCloseCross) {
    auto* column = new QVBoxLayout(this);
    const int m = DialogCard::shadowMargin;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 8, 8, 0);
    bar->setSpacing(6);
    auto* label = new ThemedLabel(title, 16, [] { return ThemeUtil::titleColor(); });
    label->setWeight(QFont::Medium);
    bar->addWidget(label);
    if (titleExtra)
        bar->addWidget(titleExtra);
    bar->addStretch(1);
    bar->addWidget(cross_);
    column->addLayout(bar);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(20, 10, 20, 16);
    box->addWidget(body_);
    column->addLayout(box, 1);
}

void ContentDialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int m = DialogCard::shadowMargin;
    DialogCard::paintCardBackground(p, QRectF(rect()).adjusted(m, m, -m, -m));
}

quint64 ContentDialogFrame::show(OverlayHost& host, ContentDialogFrame* frame) {
    const int m = DialogCard::shadowMargin;
    // The visible width is the host's less 40, but at least 300 and at most maxWidth: a host 200
    // wide gives 300, even though that is wider than the host.
    frame->setFixedWidth(std::min(maxWidth, std::max(300, host.width() - 40)) + 2 * m);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // Falls back to 520 when the screen utility reports no positive height.
    frame->setFixedHeight((height > 0 ? height : 520) + 2 * m);
    DialogOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = true;
    return host.showDialog(frame, options);
}

// Returns the scroll area without a parent, for the caller to place; `column` receives the layout
// to fill, which belongs to the inner widget.
QWidget* ContentDialogFrame::scrollingColumn(QVBoxLayout** column) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setAttribute(Qt::WA_TranslucentBackground);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns background filling on for the widget it takes.
    inner->setAutoFillBackground(false);
    return scroll;
}

// Empties the layout, nested ones included, but keeps the layout itself for reuse. Widgets go by
// deleteLater, so a slot of one of them may call this.
void ContentDialogFrame::clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            clear(inner);
        // A layout item does not own its widget, hence the separate deletion above; for a nested
        // layout the item is the layout itself.
        delete item;
    }
}

void ContentCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset keeps the border stroke inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    p.setPen(QPen(ThemeUtil::containerShadowColor(), 1));
    p.fillPath(path, ThemeUtil::containerColor());
    p.drawPath(path);
}
