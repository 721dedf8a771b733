/*
 * Shows questions and answers as cards under a row of tab chips. A chip's tap asks the logic to
 * select its index; when the logic signals a change, redraw() repaints the chips, rebuilds the
 * cards from the logic's entries and picks between the list and a placeholder. The selected tab
 * lives in the logic alone, and the chips ask for it through a callback while painting.
 */
#include "pages/main/dialogs/faq_center_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/main/logics/faq_list_logic.h"
#include "widget/content_dialog_frame.h"
#include "widget/empty_data_placeholder.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
class TabChip : public MouseHover {
public:
    TabChip(const QString& text, std::function<bool()> selected)
        : text_(text)
        , selected_(std::move(selected)) {
        const QFont f = pixelSized(font(), 11);
        setFont(f);
        // The width is measured with the very font set above, plus 10 px on each side: a text of
        // 44 px makes a chip of 64. The height of 24 with a radius of 12 gives fully round ends.
        setFixedSize(QFontMetrics(f).horizontalAdvance(text) + 20, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // Asked anew on each paint, so update() is enough to move the highlight.
        const bool on = selected_();
        p.fillPath(path, on ? ThemeUtil::titleColor() : ThemeUtil::pageBgColor());
        p.setPen(on ? ThemeUtil::containerColor() : ThemeUtil::subtitleColor());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> selected_;
};

QLabel* wrapped(const QString& text, int px, const QColor& color, bool medium) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text keeps tags in a question or answer visible as characters instead of letting
    // QLabel interpret them as rich text.
    label->setTextFormat(Qt::PlainText);
    // The colour is written into the style sheet once, alpha included, so a label keeps it until
    // its card is rebuilt.
    label->setStyleSheet(
        QStringLiteral("font-size:%1px;color:%2;%3")
            .arg(px)
            .arg(color.name(QColor::HexArgb), medium ? QStringLiteral("font-weight:500;") : QString()));
    return label;
}

class FaqCard : public ContentCard {
public:
    explicit FaqCard(const FaqEntity& entry) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(8);
        column->addWidget(wrapped(FaqListLogic::question(entry), 13, ThemeUtil::titleColor(), true));
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setStyleSheet(
            QStringLiteral("background:%1;").arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb)));
        column->addWidget(line);
        column->addWidget(wrapped(FaqListLogic::answer(entry), 13, ThemeUtil::subtitleColor(), false));
    }
};

class FaqBody : public QWidget {
public:
    explicit FaqBody(int initialTab)
        : logic_(new FaqListLogic(this)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* tabs = new QHBoxLayout;
        tabs->setSpacing(8);
        for (int i = 0; i < FaqListLogic::tabNames().size(); ++i) {
            // The loop index is captured by value; each chip keeps its own number for both the
            // highlight and the tap.
            auto* chip = new TabChip(FaqListLogic::tabNames().at(i),
                                     [this, i] { return logic_->selectedIndex() == i; });
            chip->setOnTap([this, i](QWidget*, QPoint) {
                fireAndForget(logic_->select(i), QStringLiteral("帮助中心"));
            });
            chips_ << chip;
            tabs->addWidget(chip);
        }
        tabs->addStretch(1);
        column->addLayout(tabs);
        auto* stackHost = new QWidget;
        stack_ = new QStackedLayout(stackHost);
        // The order of these two pages is fixed by redraw(), which shows 0 for no entries and 1
        // for the list.
        stack_->addWidget(new EmptyDataPlaceholder(QStringLiteral("暂无数据")));
        stack_->addWidget(ContentDialogFrame::scrollingColumn(&list_));
        column->addWidget(stackHost, 1);
        connect(logic_, &FaqListLogic::changed, this, [this] { redraw(); });
        // Comes last, since a change signal leads to redraw(), which needs the connection, the
        // chips, the stack and the list in place.
        fireAndForget(logic_->select(initialTab), QStringLiteral("帮助中心"));
    }

private:
    // Chips stay and are only repainted, while the cards are replaced. The closing stretch keeps a
    // few short cards at the top.
    void redraw() {
        for (auto* chip : chips_)
            chip->update();
        ContentDialogFrame::clear(list_);
        for (const FaqEntity& entry : logic_->entries()) {
            list_->addWidget(new FaqCard(entry));
            list_->addSpacing(10);
        }
        list_->addStretch(1);
        stack_->setCurrentIndex(logic_->entries().isEmpty() ? 0 : 1);
    }

    FaqListLogic* logic_;
    QList<TabChip*> chips_;
    QStackedLayout* stack_;
    QVBoxLayout* list_ = nullptr;
};
} // namespace

quint64 FaqCenterDialog::show(OverlayHost& host) const {
    return ContentDialogFrame::show(
        host, new ContentDialogFrame(QStringLiteral("帮助中心"), new FaqBody(initialTab)));
}
