#include "widget/custom_alert_dialog.h"

#include "app/overlay_host.h"
#include "utils/log_util.h"
#include "utils/theme_util.h"
#include "widget/dialog_card.h"

#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kPixelSize = 14;
constexpr int kLineHeight = 21; // 14 px at a line height of 1.5

QFont contentFont() {
    QFont f;
    f.setFamilies(ThemeUtil::defaultFontFamilies());
    f.setPixelSize(kPixelSize);
    return f;
}

// The message: fixed grey text, laid out as layoutContent says.
class AlertContent : public QWidget {
public:
    explicit AlertContent(const QString& text)
        : text_(text) {
        setFont(contentFont());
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

CustomAlertDialog::ContentLayout CustomAlertDialog::layoutContent(const QString& content) {
    ContentLayout out;
    if (content.isEmpty())
        return out;
    const QFont font = contentFont();
    const QFontMetricsF fm(font);
    struct Line {
        int paragraph;
        int start;
        int length;
    };
    const QStringList paragraphs = content.split(QLatin1Char('\n'));
    std::vector<Line> lines;
    for (int pi = 0; pi < paragraphs.size() && int(lines.size()) <= maxLines; ++pi) {
        const QString& para = paragraphs[pi];
        if (para.isEmpty()) {
            lines.push_back({pi, 0, 0});
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(contentWidth);
            lines.push_back({pi, line.textStart(), line.textLength()});
        }
        layout.endLayout();
    }
    const bool overflow = int(lines.size()) > maxLines;
    const int shown = std::min<int>(int(lines.size()), maxLines);
    for (int i = 0; i < shown; ++i) {
        const Line& l = lines[size_t(i)];
        QString text = paragraphs[l.paragraph].mid(l.start, l.length);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (overflow && i == shown - 1) {
            // The rest of the text would follow here: end the last line with an ellipsis.
            QString rest = paragraphs[l.paragraph].mid(l.start);
            rest += QStringLiteral("…");
            text = fm.elidedText(rest, Qt::ElideRight, contentWidth);
        }
        out.lines << text;
    }
    out.height = shown * kLineHeight;
    return out;
}

quint64 CustomAlertDialog::show() const {
    auto* host = OverlayHost::current();
    if (!host) {
        LogUtil::w(QStringLiteral("CustomAlertDialog without a window: ") + title);
        return 0;
    }
    auto* card = new DialogCard(title, new AlertContent(content));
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
    return host->showDialog(card, options);
}
