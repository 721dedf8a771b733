#include "widget/rounded_list_box.h"

#include "appearance/theme_util.h"
#include "widget/thin_scroll_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

RoundedListBox::RoundedListBox(qreal radius, int sideMargin, QWidget* parent)
    : QWidget(parent)
    , radius_(radius) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, 0, sideMargin, 0);
    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The rounded box shows through the list.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    ThinScrollBar::apply(scroll);
    auto* host = new QWidget;
    host->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch();
    scroll->setWidget(host);
    column->addWidget(scroll);
}

void RoundedListBox::setRows(const QList<QWidget*>& rows) {
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (QWidget* row : rows) {
        rows_->insertWidget(at++, row);
        // Shown now rather than after the next turn of the event loop, so the rows take their
        // place in the next layout pass.
        row->show();
    }
}

void RoundedListBox::ensureRowVisible(int index) {
    const QList<QWidget*> all = rows();
    if (index < 0 || index >= all.size())
        return;
    // New rows have no place before the next layout pass: give the list its height and lay the
    // rows out now, so that the scroll range and the row's place are known.
    QWidget* host = scroll_->widget();
    host->resize(host->width(), std::max(host->height(), host->sizeHint().height()));
    host->layout()->activate();
    scroll_->ensureWidgetVisible(all.at(index), 0, 0);
}

QList<QWidget*> RoundedListBox::rows() const {
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget())
            out.append(w);
    return out;
}

void RoundedListBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, ThemeUtil::pageBgColor());
}
