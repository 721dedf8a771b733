#include "widget/single_selection_dialog.h"

#include "appearance/theme_util.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"

#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {
class ChoiceRow : public MouseHover {
public:
    ChoiceRow(const QString& text, std::function<bool()> selected)
        : text_(text)
        , selected_(std::move(selected)) {
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = selected_();
        const QRectF ring(2, (height() - 16) / 2.0, 16, 16);
        p.setPen(QPen(on ? QColor::fromRgba(0xFF0099FF) : ThemeUtil::subtitleColor(), 1.4));
        p.drawEllipse(ring);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(0xFF0099FF));
            p.drawEllipse(ring.adjusted(4, 4, -4, -4));
        }
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(ThemeUtil::titleColor());
        p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> selected_;
};
} // namespace

quint64 SingleSelectionDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    auto chosen = std::make_shared<int>(selectedIndex);
    auto* body = new QWidget;
    // The card's full width: 350 less its content margins.
    body->setFixedWidth(DialogCard::maxWidth - 60);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<ChoiceRow*> rows;
    for (int i = 0; i < items.size(); ++i) {
        auto* row = new ChoiceRow(items.at(i), [chosen, i] { return *chosen == i; });
        rows << row;
        column->addWidget(row);
    }
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setOnTap([chosen, i, rows](QWidget*, QPoint) {
            *chosen = i;
            for (auto* r : rows)
                r->update();
        });
    auto* card = new DialogCard(title, body);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    const auto cb = callback;
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, [chosen, cb] {
        if (cb)
            cb(*chosen);
    });
    return host->showDialog(card, DialogOptions{});
}
