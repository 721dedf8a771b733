/*
 * Builds a scrolling column of tappable rows on a popup card and attaches it to a target element.
 * The static helpers do the arithmetic on plain numbers: the list's height, its place in the
 * window and its opening scroll offset. Showing the list hands the host a new card and a function
 * that corrects the corner, and each row carries its own copy of the callback with its index. The
 * struct itself is therefore only read while the list is being built.
 */
#include "widget/dropdown_dialog.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "platform/pc_screen_util.h"
#include "widget/close_dialog_then.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/popup_card.h"
#include "widget/svg_asset_widget.h"
#include "widget/thin_scroll_bar.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
class DropdownRow : public MouseHover {
public:
    DropdownRow(const QString& text, bool selected)
        : text_(text)
        , selected_(selected) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        QFont f = pixelFont(font(), 13, QFont::Medium);
        setFont(f);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (isHovered())
            p.fillRect(rect(), ThemeUtil::containerSeparatorColor());
        p.setPen(ThemeUtil::titleColor());
        // The 45 px are the 15 on the left and 30 kept free on the right for the check mark. In a
        // 150 wide row the text ends at 120 and the mark starts at 126, so a long text is elided
        // before it reaches the mark.
        const int textWidth = std::max(0, width() - 45);
        p.drawText(QRect(15, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   TextUtil::elided(text_, font(), textWidth));
        if (selected_) {
            const QImage check = SvgAssetWidget::render(QStringLiteral("assets/svgs/check_mark.svg"), 14,
                                                        accentColor(), devicePixelRatioF());
            if (!check.isNull())
                p.drawImage(QPointF(width() - 10 - 14, (height() - 14) / 2.0), check);
        }
    }

private:
    QString text_;
    bool selected_;
};

class DropdownContent : public PopupCard {
public:
    explicit DropdownContent(const DropdownDialog& params)
        : PopupCard(params.width, DropdownDialog::outerMargin) {
        const int listHeight =
            DropdownDialog::listHeight(int(params.items.size()), params.rowHeight, params.visibleRows);
        setFixedHeight(listHeight + 2 * DropdownDialog::outerMargin);
        auto* scroll = new QScrollArea(this);
        scroll->setGeometry(DropdownDialog::outerMargin, DropdownDialog::outerMargin, params.width,
                            listHeight);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        ThinScrollBar::apply(scroll);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto callback = params.callback;
        for (int i = 0; i < params.items.size(); ++i) {
            auto* row = new DropdownRow(params.items.at(i), i == params.selectedIndex);
            row->setFixedHeight(params.rowHeight);
            // The callback and index are captured by value, because the params reference is only
            // good during construction while a tap comes later.
            row->setOnTap([callback, i](QWidget* self, QPoint) { closeDialogThen(self, callback, i); });
            column->addWidget(row);
        }
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        body->setStyleSheet(QStringLiteral("background:transparent;"));
        body->setFixedHeight(int(params.items.size()) * params.rowHeight);
        const int offset = DropdownDialog::initialScroll(int(params.items.size()), params.selectedIndex,
                                                         params.rowHeight, params.visibleRows);
        // After the first frame, when the scroll range is known.
        QScrollBar* bar = scroll->verticalScrollBar();
        // A scroll bar clamps its value to the range it has at that moment, so this first call may
        // fall short and the timer repeats it. The bar is the timer's context object, which drops
        // the repeat if the list is destroyed first.
        bar->setValue(offset);
        QTimer::singleShot(0, bar, [bar, offset] { bar->setValue(offset); });
    }
};
} // namespace

int DropdownDialog::listHeight(int itemCount, int rowHeight, int visibleRows) {
    // A negative count is treated as an empty list. With rows of 40 and 6 visible, 3 items give
    // 120 and 10 items give 240.
    return std::min(std::max(itemCount, 0) * rowHeight, visibleRows * rowHeight);
}

QPoint DropdownDialog::anchor(QPoint corner, int itemCount, int rowHeight, int visibleRows,
                              int windowHeight) {
    // One more row height and 10 px are reserved besides the list. For 10 rows of 40 with 6
    // visible that is 240 + 40 + 10 = 290, so in a window 700 high a corner at 500 is lifted to
    // 410.
    const int needed = listHeight(itemCount, rowHeight, visibleRows) + rowHeight + 10;
    if (corner.y() + needed > windowHeight)
        corner.setY(std::max(windowHeight - needed, 0));
    return corner;
}

int DropdownDialog::initialScroll(int itemCount, int selectedIndex, int rowHeight, int visibleRows) {
    if (selectedIndex <= 0 || itemCount <= 0)
        return 0;
    // With 10 items and 6 visible, index 3 has enough rows after it and opens at row 3, while
    // index 7 opens at row 4 so that the last six fill the list. A list shorter than the visible
    // rows gives a negative row here, which the next line turns into 0.
    const int first = itemCount - selectedIndex >= visibleRows ? selectedIndex : itemCount - visibleRows;
    return std::max(0, rowHeight * first);
}

quint64 DropdownDialog::show(OverlayHost& host) const {
    const int stored = PcScreenUtil::instance().windowSize.height();
    const int windowHeight = stored > 0 ? stored : host.height();
    const int n = int(items.size());
    const int h = rowHeight;
    const int rows = visibleRows;
    // Captures plain numbers and not the struct, so the function stays valid after the struct is
    // gone.
    OverlayHost::TargetBuilder builder = [n, h, rows, windowHeight](QPoint corner, QSize) {
        return anchor(corner, n, h, rows, windowHeight);
    };
    return host.showAttached(new DropdownContent(*this), target, builder);
}
