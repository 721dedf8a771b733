/*
 * Builds the dialog that starts lock mode and checks the typed target. show() lays out two kind
 * options, a digit field and two buttons. The chosen kind lives in one shared value: painting an
 * option reads it, tapping an option writes it, and confirming passes it with the field's text to
 * validate(). A rejected target becomes a toast and leaves the dialog open, while an accepted one
 * goes through closeDialogThen to the callback.
 */
#include "pages/book/dialogs/lock_app_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

std::variant<LockAppModel, QString> LockAppDialog::validate(LockAppType type, const QString& text) {
    bool ok = false;
    // toInt also fails on empty text and on numbers beyond int, so "" and "99999999999" get
    // invalidTarget, whereas "0" parses and gets a range message.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return invalidTarget;
    // Both ends are allowed: 360 minutes pass and 361 return timeRange, though the same 361 is
    // accepted as a word count.
    if (type == LockAppType::time && (value < 1 || value > 360))
        return timeRange;
    if (type == LockAppType::wordCount && (value < 1 || value > 20000))
        return wordRange;
    return LockAppModel{type, value};
}

QString LockAppDialog::hint(LockAppType type) {
    return type == LockAppType::time ? QStringLiteral("请输入目标，范围1-360分钟")
                                     : QStringLiteral("请输入目标，范围1-20000字");
}

namespace {
// A choice of kind: a check box icon, 5 px, its label; filled and in the accent colour while
// chosen, an empty grey box and the title colour otherwise.
class KindOption : public MouseHover {
public:
    static constexpr int iconSize = 14;

    // `chosen` is asked again at each paint and no selected state is kept here, so whoever changes
    // the choice must call update() on both the old and the new option.
    KindOption(const QString& text, std::function<bool()> chosen)
        : text_(text)
        , chosen_(std::move(chosen)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setFixedHeight(44);
        setFont(pixelSized(font(), 14));
    }
    bool isChosen() const { return chosen_(); }
    QSize sizeHint() const override {
        // Rounded up so that a fractional text width does not cut the last character: a label 56.3
        // px wide gives 14 + 5 + 57 = 76.
        return {iconSize + 5 + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))), 44};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool chosen = isChosen();
        const QColor accent = accentColor();
        const QImage icon = SvgAssetWidget::render(chosen ? QStringLiteral("assets/svgs/checkbox_fill.svg")
                                                          : QStringLiteral("assets/svgs/checkbox_stroke.svg"),
                                                   iconSize, chosen ? accent : QColor::fromRgba(0xFF9E9E9E),
                                                   devicePixelRatioF());
        // Without an icon the label is still drawn in the same place. At the fixed height of 44
        // the icon starts (44 - 14) / 2 = 15 px from the top.
        if (!icon.isNull())
            p.drawImage(QPointF(0, (height() - iconSize) / 2.0), icon);
        p.setPen(chosen ? accent : ThemeUtil::titleColor());
        // The text begins at 14 + 5 = 19 px, the same offset sizeHint() reserves; the two must
        // change together.
        p.drawText(rect().adjusted(iconSize + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> chosen_;
};

// The label is returned without a parent; the layout that receives it hands it to the body widget.
QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size:14px;font-weight:500;color:%1;")
                             .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
    return label;
}
} // namespace

quint64 LockAppDialog::show(OverlayHost& host) const {
    // Shared because the options and the confirm button use it after show() has returned.
    auto kind = std::make_shared<LockAppType>(LockAppType::wordCount);
    const QString title = ThemeUtil::titleColor().name(QColor::HexArgb);
    const QString red = QColor::fromRgba(ThemeUtil::redAccentColor).name(QColor::HexArgb);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("lockBody"));
    body->setFixedHeight(300);
    auto* column = new QVBoxLayout(body);
    // The card adds no margins of its own (below): the body's 30 px line up with the title's.
    column->setContentsMargins(30, 30, 30, 0);
    column->setSpacing(0);
    // One two-argument arg() call fills both %1 places with the title colour and %2 with the red.
    auto* explanation = new QLabel(
        QStringLiteral("<span style='color:%1'>当开启坐牢模式后，码字界面将会被锁定，</span>"
                       "<span style='color:%2'>无法退出码字界面，无法打开电脑其他软件。</span>"
                       "<span style='color:%1'>只有完成设定的字数，或达到设定的时间，才会解除锁定。<br><br>"
                       "当设定的目标完成后，1分钟内将会解锁，只有持续正常创作才会计入任务进度，"
                       "非正常输入、黏贴、闲置等不被计入任务进度。</span>")
            .arg(title, red));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("font-size:13px;"));
    column->addWidget(explanation);
    column->addSpacing(30);

    auto* field = new QLineEdit;
    field->setFrame(false);
    field->setFixedHeight(44);
    // Keeps signs and letters out but admits empty text and numbers of any length, so validate()
    // still has to check the value. The field owns the validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setPlaceholderText(hint(*kind));
    field->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;border-bottom:1px solid %1;"
                       "font-size:14px;color:%2;}")
            .arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb), title));

    auto* kindRow = new QHBoxLayout;
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(0);
    kindRow->addWidget(boldLabel(QStringLiteral("坐牢模式")));
    kindRow->addSpacing(15);
    QList<QWidget*> options;
    for (auto [type, text] : {std::pair{LockAppType::wordCount, QStringLiteral("字数模式")},
                              std::pair{LockAppType::time, QStringLiteral("时长模式")}}) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const LockAppType optionType = type;
        auto* option = new KindOption(text, [kind, optionType] { return *kind == optionType; });
        option->setObjectName(QStringLiteral("lockKind:") + text);
        // Word count must stay first in the list: the tap handler below tells the kinds apart by
        // comparing with options.first().
        options << option;
        kindRow->addWidget(option);
        if (type == LockAppType::wordCount)
            kindRow->addSpacing(20);
    }
    // A second pass, because each handler captures its own copy of the list; set in the loop
    // above, the first handler would miss the second option and not repaint it.
    for (QWidget* option : std::as_const(options))
        static_cast<KindOption*>(option)->setOnTap([kind, field, options](QWidget* tapped, QPoint) {
            *kind = tapped == options.first() ? LockAppType::wordCount : LockAppType::time;
            // Only the hint changes. Typed text stays and is checked against the new kind, so 5000
            // entered as words gives timeRange after switching to time.
            field->setPlaceholderText(hint(*kind));
            for (QWidget* o : options)
                o->update();
        });
    kindRow->addStretch(1);
    column->addLayout(kindRow);

    auto* targetRow = new QHBoxLayout;
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->addWidget(boldLabel(QStringLiteral("坐牢目标")));
    targetRow->addSpacing(15);
    targetRow->addWidget(field, 1);
    column->addLayout(targetRow);
    column->addStretch(1);

    auto* card = new DialogCard(QStringLiteral("请谨慎开启本功能"), body);
    // The shadow margin is added for both sides, which leaves 400 px for the rest of the card.
    card->setMaximumWidth(400 + 2 * DialogCard::shadowMargin);
    card->setContentMargins(0, 0, 0, 0);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("开始坐牢"), DialogButton::Kind::confirm, {});
    // Copied so that the handler does not depend on this LockAppDialog still existing when the
    // button is tapped.
    const auto done = callback;
    confirm->setOnTap([kind, field, done](QWidget* self, QPoint) {
        const auto result = validate(*kind, field->text());
        if (const auto* toast = std::get_if<QString>(&result)) {
            HUDUtil::showToast(*toast);
            return;
        }
        const LockAppModel model = std::get<LockAppModel>(result);
        closeDialogThen(self, done, model);
    });
    DialogOptions options2;
    options2.clickMaskDismiss = false;
    const auto id = host.showDialog(card, options2);
    field->setFocus();
    return id;
}
