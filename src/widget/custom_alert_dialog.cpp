/*
 * Lays a message out as wrapped lines and shows it on a card with one or two buttons through the
 * overlay host. Measuring and painting both go through layoutContent with the same font and width,
 * so the height fixed at construction fits the lines drawn later. show() copies the message and
 * the callbacks into the card, so the struct need not outlive the call.
 */
#include "widget/custom_alert_dialog.h"

#include "appearance/theme_util.h"
#include "base/log_util.h"
#include "base/text_util.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"

#include <QPainter>

namespace {
constexpr int kPixelSize = 14;
constexpr int kLineHeight = 21; // 14 px at a line height of 1.5

QFont contentFont() {
    QFont f = pixelSized(QFont(), kPixelSize);
    f.setFamilies(ThemeUtil::defaultFontFamilies());
    return f;
}

// The message: fixed grey text, laid out as layoutContent says.
class AlertContent : public QWidget {
public:
    explicit AlertContent(const QString& text)
        : text_(text) {
        setFont(contentFont());
        // Two lines make the widget 290 x 42; an empty text gives it no height.
        setFixedSize(CustomAlertDialog::contentWidth, CustomAlertDialog::layoutContent(text).height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto layout = CustomAlertDialog::layoutContent(text_);
        QPainter p(this);
        p.setFont(font());
        p.setPen(QColor::fromRgba(ThemeUtil::alertContentColor));
        for (int i = 0; i < layout.lines.size(); ++i)
            p.drawText(QRect(0, i * kLineHeight, width(), kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       layout.lines[i]);
    }

private:
    QString text_;
};
} // namespace

CustomAlertDialog CustomAlertDialog::emptyTrash(std::function<void()> confirmed) {
    CustomAlertDialog dialog;
    dialog.title = QStringLiteral("清空回收站");
    dialog.content = QStringLiteral("清空回收站后，无法恢复，请谨慎操作！是否确认清空？");
    dialog.confirmCallback = std::move(confirmed);
    return dialog;
}

CustomAlertDialog::ContentLayout CustomAlertDialog::layoutContent(const QString& content) {
    ContentLayout out;
    // Plain spaces at the end of a line are chopped; a tab or a full-width space stays.
    out.lines = TextUtil::wrapLines(content, contentFont(), contentWidth, maxLines, [](QString line) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    });
    out.height = int(out.lines.size()) * kLineHeight;
    return out;
}

quint64 CustomAlertDialog::show(OverlayHost& host) const {
    auto* card = new DialogCard(title, new AlertContent(content));
    // Cancel goes in first because buttons line up in the order they are added. Without it the gap
    // call still gives the confirm button its 10 px lead.
    if (hideCancel)
        card->addButtonGap();
    else
        card->addButton(cancelText, DialogButton::Kind::cancel, cancelCallback);
    card->addButton(confirmText, DialogButton::Kind::confirm, confirmCallback);
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    options.clickMaskDismiss = dismissible;
    options.backDismiss = dismissible;
    options.keepSingle = true;
    return host.showDialog(card, options);
}
