/*
 * Shows the notices as a scrolling list, each a date line over a clickable card, or a placeholder
 * while there are none. The body starts loading when it is built and rebuilds the whole list
 * whenever the logic signals a change. The frame around it supplies the title and the place on the
 * overlay.
 */
#include "pages/main/dialogs/activity_notice_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "pages/main/logics/notice_list_logic.h"
#include "widget/cached_image.h"
#include "widget/content_dialog_frame.h"
#include "widget/empty_data_placeholder.h"
#include "widget/mouse_hover.h"
#include "widget/rounded_fill.h"
#include "widget/themed_label.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The rounded card of one notice: the picture over the title.
class NoticeCard : public QWidget {
public:
    explicit NoticeCard(const NoticeEntity& notice) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 10);
        column->setSpacing(8);
        auto* image = new CachedImage(notice.imgUrl.value_or(QString()));
        image->setFit(CachedImage::Fit::cover);
        image->setFixedHeight(250);
        column->addWidget(image);
        auto* title =
            new ThemedLabel(notice.title.value_or(QString()), 14, [] { return ThemeUtil::titleColor(); });
        title->setWeight(QFont::Medium);
        column->addWidget(title);
        // The card's column has no side margins so that the picture reaches both edges; the title
        // therefore brings its own 10 px.
        title->setContentsMargins(10, 0, 10, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 8, ThemeUtil::pageBgColor());
    }
};

class NoticeBody : public QWidget {
public:
    NoticeBody()
        : logic_(new NoticeListLogic(this)) {
        stack_ = new QStackedLayout(this);
        // The order of the two pages matters: redraw() selects the placeholder as index 0 and the
        // list as index 1.
        stack_->addWidget(new EmptyDataPlaceholder(QStringLiteral("暂无数据")));
        stack_->addWidget(ContentDialogFrame::scrollingColumn(&column_));
        // Connected before the load starts, so a change signalled during the call itself is not
        // missed. `column_` has also been set by then, which redraw() needs.
        connect(logic_, &NoticeListLogic::changed, this, [this] { redraw(); });
        fireAndForget(logic_->load(), QStringLiteral("消息列表"));
    }

private:
    void redraw() {
        // Each pass adds all rows and the final stretch again, so it has to start from an emptied
        // column.
        ContentDialogFrame::clear(column_);
        for (const NoticeEntity& notice : logic_->notices()) {
            auto* date = new ThemedLabel(NoticeListLogic::dateLine(notice.createdAt.value_or(QString())), 12,
                                         [] { return ThemeUtil::subtitleColor(); });
            column_->addWidget(date);
            column_->addSpacing(6);
            auto* item = new MouseHover(new NoticeCard(notice), nullptr);
            item->setCursor(Qt::PointingHandCursor);
            // The notice is captured by value, because the logic's list may change while the card
            // is still there. The time is read at the click and not when the card is built.
            item->setOnTap([notice](QWidget*, QPoint) { NoticeListLogic::onClick(notice, Clock::now()); });
            // Picture 250, spacing 8, title 24 and bottom margin 10 make 292 px. These follow
            // NoticeCard's layout and have to change together with it.
            item->setFixedHeight(250 + 8 + 24 + 10);
            column_->addWidget(item);
            column_->addSpacing(16);
        }
        column_->addStretch(1);
        stack_->setCurrentIndex(logic_->notices().isEmpty() ? 0 : 1);
    }

    NoticeListLogic* logic_;
    QStackedLayout* stack_;
    QVBoxLayout* column_ = nullptr;
};
} // namespace

quint64 ActivityNoticeDialog::show(OverlayHost& host) const {
    return ContentDialogFrame::show(host, new ContentDialogFrame(QStringLiteral("消息"), new NoticeBody));
}
