#include "widget/dropdown_dialog.h"

#include "appearance/theme_util.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr QRgb selectedColor = 0xFF0099FF;

class DropdownRow : public MouseHover {
public:
    DropdownRow(const QString& text, bool selected)
        : text_(text)
        , selected_(selected) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (isHovered())
            p.fillRect(rect(), ThemeUtil::pageBgColor());
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(selected_ ? QColor::fromRgba(selectedColor) : ThemeUtil::titleColor());
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    bool selected_;
};

class DropdownContent : public QWidget {
public:
    explicit DropdownContent(const DropdownDialog& params) {
        const int rows = int(std::min<qsizetype>(params.items.size(), params.visibleRows));
        setFixedSize(params.width, std::max(1, rows) * params.rowHeight + 8);
        auto* scroll = new QScrollArea(this);
        scroll->setGeometry(0, 4, params.width, height() - 8);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        body->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto callback = params.callback;
        for (int i = 0; i < params.items.size(); ++i) {
            auto* row = new DropdownRow(params.items.at(i), i == params.selectedIndex);
            row->setFixedHeight(params.rowHeight);
            row->setOnTap([this, callback, i](QWidget*, QPoint) {
                if (OverlayHost* host = OverlayHost::current())
                    host->closeThen(this, [callback, i] {
                        if (callback)
                            callback(i);
                    });
            });
            column->addWidget(row);
        }
        column->addStretch(1);
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        body->setStyleSheet(QStringLiteral("background:transparent;"));
        body->setFixedHeight(int(params.items.size()) * params.rowHeight);
        if (params.selectedIndex >= params.visibleRows)
            scroll->verticalScrollBar()->setValue(params.selectedIndex * params.rowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeUtil::containerShadowColor(), 1));
        p.setBrush(ThemeUtil::containerColor());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};
} // namespace

quint64 DropdownDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    return host->showAttached(new DropdownContent(*this), target);
}
