/*
 * Shows a card with one field that displays the current item and opens a drop-down of all items
 * when tapped. The field and the confirm button share one index: a choice in the list writes it
 * and repaints the field, and confirm reads it for the callback. Cancel leaves the callback
 * uncalled, so the caller never learns of a choice made before it.
 */
#include "widget/single_selection_dialog.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "widget/dialog_card.h"
#include "widget/dropdown_dialog.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QPointer>

#include <memory>

namespace {
// The field: the current item, a drop-down arrow at the right end, a rule underneath.
class ChoiceField : public MouseHover {
public:
    ChoiceField(QStringList items, std::shared_ptr<int> current)
        : items_(std::move(items))
        , current_(std::move(current)) {
        setObjectName(QStringLiteral("selectionField"));
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
        setFont(pixelSized(font(), 14));
        setOnTap([this](QWidget*, QPoint) { openList(); });
    }

    // QStringList::value gives an empty string for an index outside the list, so -1 or an empty
    // list shows a blank field.
    QString currentText() const { return items_.value(*current_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
        p.setPen(ThemeUtil::titleColor());
        // Leaves 28 px at the right: 18 for the arrow and a gap of 10. Longer items are elided to
        // the remaining width.
        const QRect text(0, 0, width() - 28, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   TextUtil::elided(currentText(), font(), text.width()));
        // Rendered for the widget's pixel ratio, so the arrow stays sharp on scaled screens.
        const QImage arrow = SvgAssetWidget::render(QStringLiteral("assets/svgs/arrow_drop_down.svg"), 18,
                                                    ThemeUtil::titleColor(), devicePixelRatioF());
        if (!arrow.isNull())
            p.drawImage(QPointF(width() - 18, (height() - 18) / 2.0), arrow);
    }

private:
    void openList() {
        // The list's callback may come after the field has been destroyed; the guarded pointer is
        // then null and the choice is dropped.
        QPointer<ChoiceField> self(this);
        DropdownDialog list;
        list.target = this;
        list.selectedIndex = *current_;
        list.rowHeight = 40;
        list.width = SingleSelectionDialog::dropdownWidth;
        list.visibleRows = 6;
        list.items = items_;
        list.callback = [self](int index) {
            if (!self)
                return;
            *self->current_ = index;
            self->update();
        };
        showOnHostOf(this, list);
    }

    QStringList items_;
    std::shared_ptr<int> current_;
};
} // namespace

quint64 SingleSelectionDialog::show(OverlayHost& host) const {
    // Starts at the given index, so confirming without opening the list reports that index
    // unchanged.
    auto current = std::make_shared<int>(selectedIndex);
    auto* field = new ChoiceField(items, current);
    // The card's full width: 350 less its content margins.
    field->setFixedWidth(DialogCard::maxWidth - 60);
    auto* card = new DialogCard(title, field);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    const auto cb = callback;
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, [current, cb] {
        if (cb)
            cb(*current);
    });
    return host.showDialog(card, DialogOptions{});
}
