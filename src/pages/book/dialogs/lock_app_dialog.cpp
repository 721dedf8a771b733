#include "pages/book/dialogs/lock_app_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>

std::variant<LockAppModel, QString> LockAppDialog::validate(LockAppType type, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return invalidTarget;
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
QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size:14px;font-weight:500;color:%1;")
                             .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
    return label;
}
} // namespace

quint64 LockAppDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    auto kind = std::make_shared<LockAppType>(LockAppType::wordCount);
    const QString title = ThemeUtil::titleColor().name(QColor::HexArgb);
    const QString red = QColor::fromRgba(ThemeUtil::redAccentColor).name(QColor::HexArgb);

    auto* body = new QWidget;
    body->setFixedHeight(300);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(30, 30, 30, 0);
    column->setSpacing(0);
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
    QList<MouseHover*> options;
    const auto paintOptions = std::make_shared<std::function<void()>>();
    for (auto [type, text] : {std::pair{LockAppType::wordCount, QStringLiteral("字数模式")},
                              std::pair{LockAppType::time, QStringLiteral("时长模式")}}) {
        const LockAppType optionType = type;
        auto* label = new ThemedLabel(QString(), 14, [kind, optionType] {
            return *kind == optionType ? QColor::fromRgba(ThemeUtil::primaryColor) : ThemeUtil::titleColor();
        });
        label->setText((*kind == optionType ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + text);
        auto* option = new MouseHover(label, nullptr);
        option->setCursor(Qt::PointingHandCursor);
        option->setFixedHeight(44);
        option->setMinimumWidth(label->sizeHint().width() + 4);
        option->setOnTap([kind, optionType, field, paintOptions](QWidget*, QPoint) {
            *kind = optionType;
            field->setPlaceholderText(hint(optionType));
            (*paintOptions)();
        });
        options << option;
        kindRow->addWidget(option);
        if (type == LockAppType::wordCount)
            kindRow->addSpacing(20);
    }
    *paintOptions = [options, kind] {
        const QStringList names{QStringLiteral("字数模式"), QStringLiteral("时长模式")};
        for (int i = 0; i < options.size(); ++i) {
            auto* label = static_cast<ThemedLabel*>(options[i]->content());
            label->setText((int(*kind) == i ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + names[i]);
        }
    };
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
    card->setMaximumWidth(400 + 2 * DialogCard::shadowMargin);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("开始坐牢"), DialogButton::Kind::confirm, {});
    const auto done = callback;
    confirm->setOnTap([kind, field, done](QWidget* self, QPoint) {
        const auto result = validate(*kind, field->text());
        if (const auto* toast = std::get_if<QString>(&result)) {
            HUDUtil::showToast(*toast);
            return;
        }
        const LockAppModel model = std::get<LockAppModel>(result);
        if (auto* h = OverlayHost::current())
            h->closeThen(self, [done, model] {
                if (done)
                    done(model);
            });
    });
    DialogOptions options2;
    options2.clickMaskDismiss = false;
    const auto id = host->showDialog(card, options2);
    field->setFocus();
    return id;
}
