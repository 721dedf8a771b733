#include "widget/dialog_notice_text.h"

#include "utils/theme_util.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr qreal kLineHeight = 22.5; // 15 px at a line height of 1.5
}

QFont DialogNoticeText::textFont() {
    QFont f;
    f.setFamilies(ThemeUtil::defaultFontFamilies());
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    return f;
}

QStringList DialogNoticeText::layoutLines(const QString& text) {
    QStringList out;
    if (text.isEmpty())
        return out;
    const QFont font = textFont();
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    bool overflow = false;
    QString rest; // the text from the start of the tenth line on
    for (int pi = 0; pi < paragraphs.size() && !overflow; ++pi) {
        const QString& para = paragraphs[pi];
        QStringList paraLines;
        QList<int> starts;
        if (para.isEmpty()) {
            paraLines << QString();
            starts << 0;
        } else {
            QTextLayout layout(para, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(textWidth);
                paraLines << para.mid(line.textStart(), line.textLength()).trimmed();
                starts << line.textStart();
            }
            layout.endLayout();
        }
        for (int i = 0; i < paraLines.size(); ++i) {
            if (out.size() == maxLines) {
                overflow = true;
                break;
            }
            out << paraLines[i];
            if (out.size() == maxLines)
                rest = para.mid(starts[i]);
        }
    }
    if (overflow) {
        const QFontMetricsF fm(font);
        out.last() = fm.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, textWidth);
    }
    return out;
}

DialogNoticeText::DialogNoticeText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , lines_(layoutLines(text)) {
    setFont(textFont());
    setFixedSize(textWidth, int(std::ceil(lines_.size() * kLineHeight)));
}

void DialogNoticeText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(QColor::fromRgba(0xFF666666));
    for (int i = 0; i < lines_.size(); ++i)
        p.drawText(QRectF(0, i * kLineHeight, width(), kLineHeight), Qt::AlignCenter, lines_[i]);
}
