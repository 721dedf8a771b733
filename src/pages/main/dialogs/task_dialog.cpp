/*
 * Shows the points centre: up to two headed cards of tasks, each row with a badge for done or not
 * done. TaskBody starts the load as it is built and shows a placeholder meanwhile; the logic's
 * changed signal then rebuilds the whole column and picks the visible page. A row copies what it
 * needs from its task and keeps no link to the logic, so new data reaches it only through such a
 * rebuild.
 */
#include "pages/main/dialogs/task_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/main/logics/task_list_logic.h"
#include "widget/content_dialog_frame.h"
#include "widget/empty_data_placeholder.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr QRgb accent = ThemeUtil::primaryColor;

// The pill at the end of a row; it takes clicks and does nothing with them.
class DoneBadge : public MouseHover {
public:
    explicit DoneBadge(bool done)
        : done_(done) {
        setFixedSize(58, 28);
    }
    QString text() const { return done_ ? QStringLiteral("已完成") : QStringLiteral("未完成"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel of inset keeps the 1 px outline inside the widget: 58 x 28 becomes 57 x 27,
        // and a radius of 13.5 rounds the ends fully.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        QFont f = pixelFont(font(), 12, QFont::Medium);
        p.setFont(f);
        if (done_) {
            p.fillPath(path, ThemeUtil::containerShadowColor());
            p.setPen(Qt::white);
        } else {
            p.setPen(QPen(QColor::fromRgba(accent), 1));
            p.drawPath(path);
            p.setPen(QColor::fromRgba(accent));
        }
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool done_;
};

// Returns a row without a parent; the layout it is added to gives it one. The stretches above and
// below centre the two lines of text in the fixed height.
QWidget* taskRow(const TaskEntity& task) {
    auto* row = new QWidget;
    row->setFixedHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 14, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name =
        new ThemedLabel(task.taskName.value_or(QString()), 14, [] { return ThemeUtil::titleColor(); });
    name->setWeight(QFont::Medium);
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(
        new ThemedLabel(TaskListLogic::awardLine(task), 10, [] { return ThemeUtil::subtitleColor(); }));
    texts->addStretch(1);
    line->addLayout(texts, 1);
    line->addWidget(new DoneBadge(TaskListLogic::isDone(task)));
    return row;
}

class TaskBody : public QWidget {
public:
    TaskBody()
        : logic_(new TaskListLogic(this)) {
        stack_ = new QStackedLayout(this);
        // The order of the two addWidget calls sets the indexes redraw() uses: 0 is the
        // placeholder, 1 the task column. The first page added is the current one, so the
        // placeholder stays until changed arrives.
        stack_->addWidget(new EmptyDataPlaceholder(QStringLiteral("暂无任务")));
        stack_->addWidget(ContentDialogFrame::scrollingColumn(&column_));
        // Connected before the load starts, and after column_ has been filled in, so that redraw()
        // can run however soon the reply comes.
        connect(logic_, &TaskListLogic::changed, this, [this] { redraw(); });
        fireAndForget(logic_->load(), QStringLiteral("积分中心"));
    }

private:
    void addSection(const QString& heading, const QList<TaskEntity>& tasks) {
        if (tasks.isEmpty())
            return;
        auto* title = new ThemedLabel(heading, 14, [] { return ThemeUtil::titleColor(); });
        title->setWeight(QFont::Medium);
        column_->addWidget(title);
        column_->addSpacing(8);
        auto* card = new ContentCard;
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const auto& task : tasks)
            rows->addWidget(taskRow(task));
        column_->addWidget(card);
        column_->addSpacing(16);
    }

    void redraw() {
        ContentDialogFrame::clear(column_);
        addSection(QStringLiteral("每日任务"), logic_->daily());
        addSection(QStringLiteral("一次性任务"), logic_->oneTime());
        column_->addStretch(1);
        // The placeholder needs both lists empty: no daily task but one one-time task still gives
        // page 1, with a single section.
        stack_->setCurrentIndex(logic_->daily().isEmpty() && logic_->oneTime().isEmpty() ? 0 : 1);
    }

    TaskListLogic* logic_;
    QStackedLayout* stack_;
    QVBoxLayout* column_ = nullptr;
};
} // namespace

quint64 TaskDialog::show(OverlayHost& host) const {
    return ContentDialogFrame::show(host, new ContentDialogFrame(QStringLiteral("积分中心"), new TaskBody));
}
