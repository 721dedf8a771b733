/*
 * Works out the colours of the editor's bars and paints their bands and buttons. The colour
 * functions read the configuration and the theme at each call; bandLook() gathers the results into
 * one comparable value, and groundOver() gives the opaque colour a translucent fill makes over a
 * plain page. EditorBarButton paints from its stored Look and asks for a repaint when that look or
 * the hover changes.
 */
#include "pages/book/widgets/editor_bars_common.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace EditorBars {
QColor separatorColor(EditorConfigLogic* config) {
    if (config && !config->isNormalBgStyle())
        return Qt::transparent;
    return ThemeUtil::containerSeparatorColor();
}

QColor coverColor(EditorConfigLogic* config) {
    return config ? config->adjustableContainerCoverColor() : QColor(0x0D000000);
}

BandLook bandLook(EditorConfigLogic* config) {
    return {bandFill(config).rgba(), separatorColor(config).rgba(), coverColor(config).rgba(),
            ThemeUtil::titleColor().rgba()};
}

std::optional<QColor> groundOver(EditorConfigLogic* config, const QColor& fill) {
    if (!config)
        return std::nullopt;
    const EditorBackground page = config->currentBackground();
    if (page.kind != EditorBackground::Kind::color || page.color.alpha() != 255)
        return std::nullopt;
    // Blended again only when a colour changed; the bars and the catalogue ask with their own
    // fills, so a few are kept.
    struct Blend {
        QRgb fill;
        QRgb page;
        QRgb ground;
    };
    // Shared by all callers. The fill and page colours are the key; when nothing matches, the
    // slots are overwritten in turn (0, 1, 2, 3, then 0 again), so the oldest blend goes first.
    static std::array<std::optional<Blend>, 4> kept;
    static std::size_t next = 0;
    for (const std::optional<Blend>& blend : kept)
        if (blend && blend->fill == fill.rgba() && blend->page == page.color.rgba())
            return QColor::fromRgb(blend->ground);
    // Blended by the raster engine itself: a colour worked out apart could be a step off.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(page.color);
    QPainter p(&pixel);
    p.fillRect(pixel.rect(), fill);
    p.end();
    // The page colour is opaque here, so the blended pixel is too, and fromRgb(), which drops the
    // alpha, loses nothing.
    const QRgb ground = pixel.pixel(0, 0);
    kept[next] = Blend{fill.rgba(), page.color.rgba(), ground};
    next = (next + 1) % kept.size();
    return QColor::fromRgb(ground);
}

std::optional<QColor> bandGround(EditorConfigLogic* config) {
    return groundOver(config, bandFill(config));
}

void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void paintBand(QPainter& p, const QRect& rect, EditorConfigLogic* config, bool ruleAtTop) {
    p.fillRect(rect, bandFill(config));
    // bottom() is the last row inside the rectangle: for a top of 0 and a height of 44 the rule
    // lies at y 43. It is drawn after the fill, so a transparent separator leaves the band as it
    // is.
    const int y = ruleAtTop ? rect.top() : rect.bottom();
    p.fillRect(QRect(rect.left(), y, rect.width(), 1), separatorColor(config));
}
} // namespace EditorBars

EditorBarButton::EditorBarButton(const QString& icon, EditorConfigLogic* config, std::function<void()> action,
                                 QWidget* parent)
    : MouseHover(parent)
    , icon_(icon)
    , config_(config)
    , action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    // action_ is looked up at the tap, so setAction() can replace it without a new connection, and
    // an empty one makes the tap do nothing.
    setOnTap([this](QWidget*, QPoint) {
        if (action_)
            action_();
    });
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

void EditorBarButton::setLook(const Look& look) {
    if (look == look_)
        return;
    look_ = look;
    // An empty label leaves the accessible name as it was, so an icon button can keep a name set
    // from outside.
    if (!look_.label.isEmpty())
        setAccessibleName(look_.label);
    update();
}

QSize EditorBarButton::sizeHint() const {
    return iconOnly_ ? QSize(35, 44) : QSize(56, 40);
}

void EditorBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor title = ThemeUtil::titleColor();
    if (iconOnly_) {
        if (isHovered())
            p.fillRect(rect(), EditorBars::coverColor(config_));
        const QColor c = look_.highlighted ? accentColor() : title;
        const QImage img = SvgAssetWidget::render(icon_, 18, c, devicePixelRatioF());
        const QRectF r = SvgAssetWidget::iconRect(size(), QSizeF(18, 18), 18);
        p.drawImage(r, img);
        return;
    }
    const QRectF box = QRectF(rect()).adjusted(2, 0, -2, 0);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    // The gradient is for light mode only; in dark mode a selected button falls to the next branch
    // and gets the same cover as a hovered one.
    if (look_.selected && !ThemeUtil::isDarkMode()) {
        QLinearGradient g(box.topLeft(), box.topRight());
        g.setColorAt(0, QColor::fromRgba(0x40A1C4FD));
        g.setColorAt(1, QColor::fromRgba(0x40C2E9FB));
        p.fillPath(path, g);
    } else if (isHovered() || look_.selected) {
        p.fillPath(path, EditorBars::coverColor(config_));
    }
    // The label follows the icon's colour unless it has its own, and the icon falls back to the
    // title colour.
    const QColor iconColor = look_.color.value_or(title);
    const QColor labelColor = look_.labelColor ? *look_.labelColor : iconColor;
    const QImage img = SvgAssetWidget::render(icon_, 15, iconColor, devicePixelRatioF());
    // Icon 15, gap 2 and label 14 make a block of 31 px, centred in height: in a 40 px button it
    // starts at 4.5 and the label at 21.5, which is top + 17.
    const qreal top = (height() - 15 - 2 - 14) / 2.0;
    p.drawImage(QRectF((width() - 15) / 2.0, top, 15, 15), img);
    QFont f = pixelSized(font(), 12);
    QFontMetricsF fm(f);
    const qreal textWidth = fm.horizontalAdvance(look_.label);
    // A long label is shrunk to fit, with 6 px as the floor. A 56 px button has a 52 px box and 50
    // px for text, so a label 60 px wide at size 12 is drawn at 10.
    if (textWidth > box.width() - 2)
        f.setPixelSize(std::max(6, int(12 * (box.width() - 2) / textWidth)));
    p.setFont(f);
    p.setPen(labelColor);
    p.drawText(QRectF(0, top + 17, width(), 14), Qt::AlignCenter, look_.label);
}
