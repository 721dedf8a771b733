/*
 * Builds the dialog body that takes the reason for a deletion and the bar that confirms it. Typed
 * text goes from the field to the logic, and the logic's change signal then updates the counter
 * and the bar. A tap on the bar goes to the logic as well, so the widgets decide nothing
 * themselves. The field's limit and the counter use the same maximum.
 */
#include "pages/main/dialogs/delete_account_dialog.h"

#include "appearance/theme_util.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/delete_account_logic.h"
#include "widget/pixel_font.h"
#include "widget/plain_text_length_limit.h"
#include "widget/themed_label.h"

#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
// The leading 66 is the alpha, 102 of 255 or 40 %. It takes effect only because the colour is
// built with QColor::fromRgba; the plain QRgb constructor ignores alpha.
constexpr QRgb borderColor = 0x66B8BDCC;
constexpr QRgb enabledColor = 0xFF333333;
constexpr QRgb disabledColor = 0xFFD4DAE0;

// The bordered box around the reason field.
class ReasonBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(borderColor), 1));
        // A 1 px pen is centred on its path, so the half-pixel inset puts the line on whole
        // pixels. In a box 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 1
        // and 99 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The bar keeps no enabled state of its own: it asks the callback at each paint. Whoever changes
// the answer must call refresh(), or the old colour and cursor stay.
class ConfirmBar : public MouseHover {
public:
    explicit ConfirmBar(std::function<bool()> enabled)
        : enabled_(std::move(enabled)) {
        setFixedHeight(44);
        setFont(pixelSized(font(), 13));
    }
    void refresh() {
        setHoverCursor(enabled_() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, QColor::fromRgba(enabled_() ? enabledColor : disabledColor));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("确定注销"));
    }

private:
    std::function<bool()> enabled_;
};
} // namespace

quint64 DeleteAccountDialog::show(OverlayHost& host) const {
    return AccountDialogContent::show(
        host, new DeleteAccountDialogContent(AccountDialogPresenter::orStandalone(presenter, host)));
}

// The logic is created inside the base initializer, so no pointer to it is at hand here. findChild
// gets it back, which relies on the base constructor having made it a child of this widget;
// otherwise `logic_` would be null.
DeleteAccountDialogContent::DeleteAccountDialogContent(std::shared_ptr<AccountFlowPresenter> presenter,
                                                       QWidget* parent)
    : AccountDialogContent(new DeleteAccountLogic(std::move(presenter)), parent)
    , logic_(findChild<DeleteAccountLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);

    auto* box = new ReasonBox;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 8, 10, 8);
    reason_ = new QPlainTextEdit;
    reason_->setFrameShape(QFrame::NoFrame);
    reason_->setPlaceholderText(QStringLiteral("请输入您的注销理由"));
    const QFont f = pixelSized(reason_->font(), 15);
    reason_->setFont(f);
    // Room for twelve lines and 8 px more: a line spacing of 20 px gives 248 px. The height is
    // taken from the font set just above, so the font has to be chosen first.
    reason_->setFixedHeight(QFontMetrics(f).lineSpacing() * 12 + 8);
    QPalette pal = reason_->palette();
    // A transparent base leaves the bordered box as the only visible frame of the field.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ThemeUtil::titleColor());
    pal.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    reason_->setPalette(pal);
    new PlainTextLengthLimit(reason_, DeleteAccountLogic::maxLength);
    boxLayout->addWidget(reason_);
    column->addWidget(box);

    // The starting text is written by hand, since the logic signals nothing until the first
    // change.
    counter_ = new ThemedLabel(QStringLiteral("0/%1").arg(DeleteAccountLogic::maxLength), 12,
                               [] { return ThemeUtil::placeholderColor(); });
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addSpacing(4);
    column->addWidget(counter_);
    column->addSpacing(16);

    auto* bar = new ConfirmBar([this] { return logic_->isConfirmEnabled(); });
    confirm_ = bar;
    bar->setOnTap([this](QWidget*, QPoint) { logic_->onClickConfirm(); });
    column->addWidget(bar);
    column->addSpacing(12);
    for (const char* line : {"您的账号将在注销后无法继续使用", "24小时后自动删除账号"}) {
        auto* label =
            new ThemedLabel(QString::fromUtf8(line), 12, [] { return ThemeUtil::placeholderColor(); });
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }

    connect(reason_, &QPlainTextEdit::textChanged, this, &DeleteAccountDialogContent::onReasonEdited);
    connect(logic_, &AccountFlowLogic::changed, this, [this, bar] {
        // The count is the length of the reason held by the logic, in UTF-16 units, so an emoji
        // outside the basic plane counts as two.
        counter_->setText(
            QStringLiteral("%1/%2").arg(logic_->reason().size()).arg(DeleteAccountLogic::maxLength));
        bar->refresh();
    });
    // Sets the first cursor, because no change signal has arrived yet.
    bar->refresh();
}

// Passes on the full text at each edit; the counter is not touched here but follows from the
// logic's signal.
void DeleteAccountDialogContent::onReasonEdited() {
    logic_->setReason(reason_->toPlainText());
}
