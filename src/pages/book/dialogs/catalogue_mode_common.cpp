/*
 * Paints and lays out the shared parts of the catalogue dialogs: a pill button, a header bar and a
 * row, plus a builder that joins header and list into a sort view. A row keeps no content of its
 * own: painting and handle tests ask its look function each time, so a repaint is enough to show
 * changed data. Press and release work as a pair through pressed_ to recognise a tap. An optional
 * editor configuration decides the hover colour and the header's line, with fixed fallbacks when
 * it is null.
 */
#include "pages/book/dialogs/catalogue_mode_common.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "widget/pixel_font.h"
#include "widget/reorderable_list.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace catalogue_mode {
QColor hoverColor(EditorConfigLogic* config) {
    if (config)
        return config->adjustableContainerCoverColor();
    return ThemeUtil::pageBgColor();
}

bool isNormalBgStyle(EditorConfigLogic* config) {
    // Without a configuration the style counts as normal, so the header then draws its bottom
    // line.
    return !config || config->isNormalBgStyle();
}

} // namespace catalogue_mode

CataloguePillButton::CataloguePillButton(const QString& text, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , onClick_(std::move(onClick)) {
    // The text is only painted, so assistive tools can learn it from the accessible name alone.
    setAccessibleName(text);
    setFixedSize(44, 24);
    setCursor(Qt::PointingHandCursor);
}

void CataloguePillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accentColor());
    // A radius of 12 is half of the fixed height of 24, which makes both ends full half circles.
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setFont(pixelFont(12));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

void CataloguePillButton::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the button before letting go cancels the click, because the release position
    // must still lie inside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
        // The owner may be discarded by the click: run a copy.
        const auto click = onClick_;
        click();
    }
}

CatalogueModeHeader::CatalogueModeHeader(QList<QWidget*> leading, std::function<void()> onDone,
                                         EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , done_(new CataloguePillButton(QStringLiteral("完成"), std::move(onDone)))
    , config_(config) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    // Adding a widget to the row's layout makes this header its parent, so the header deletes the
    // leading widgets with itself.
    for (QWidget* w : leading)
        row->addWidget(w);
    // The stretch takes up the free width and pushes the button to the right edge.
    row->addStretch(1);
    row->addWidget(done_);
}

void CatalogueModeHeader::paintEvent(QPaintEvent*) {
    if (!catalogue_mode::isNormalBgStyle(config_))
        return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
}

CatalogueModeRow::CatalogueModeRow(Look look, int height, EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , look_(std::move(look))
    , config_(config) {
    setFixedHeight(height);
    setMouseTracking(true);
}

QRect CatalogueModeRow::handleRect() const {
    // The look is asked for on every call, so whatever the function captures must stay valid as
    // long as the row exists.
    const CatalogueRowLook l = look_();
    const int right = width() - l.rightInset;
    // The area is wider than the painted icon: it starts 10 px to its left, runs to the row's
    // right edge and takes the full height.
    return QRect(right - handleSize - 10, 0, handleSize + 10 + l.rightInset, height());
}

bool CatalogueModeRow::isOnHandle(QPoint pos) const {
    return look_().handle && handleRect().contains(pos);
}

void CatalogueModeRow::paintEvent(QPaintEvent*) {
    const CatalogueRowLook l = look_();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A row on which the property was never set reads as false. Dragging takes precedence over
    // hovering.
    if (property("reorderDragging").toBool()) {
        // The lifted row: the container colour at 40 %.
        QColor c = ThemeUtil::containerColor();
        c.setAlphaF(0.4f);
        p.fillRect(rect(), c);
    } else if (hovered_) {
        p.fillRect(rect(), catalogue_mode::hoverColor(config_));
    }
    if (rule_)
        p.fillRect(QRect(0, height() - 1, width(), 1), *rule_);

    int x = l.leftInset;
    int right = width() - l.rightInset;
    if (l.handle) {
        const QImage icon =
            SvgAssetWidget::render(l.handleIcon, handleSize, ThemeUtil::titleColor(), devicePixelRatioF());
        const QRectF box(right - handleSize, (height() - handleSize) / 2.0, handleSize, handleSize);
        if (!icon.isNull())
            p.drawImage(box, icon);
        // Moves the right limit of all text past the icon and a gap of 10 px.
        right -= handleSize + 10;
    }
    const bool twoLines = !l.subtitle.isEmpty();
    const QFontMetrics titleMetrics(pixelFont(l.titlePx));
    const QFontMetrics subMetrics(pixelFont(10));
    // Title and subtitle are centred as one block. With a title line of 16 px and a subtitle line
    // of 13 px the block is 32 px, so in a row of 44 px it starts at 6.
    const int block = titleMetrics.height() + (twoLines ? 3 + subMetrics.height() : 0);
    const int top = (height() - block) / 2;
    const QRect firstLine(x, top, right - x, titleMetrics.height());

    // The arrow has three states: unset draws none, true points down in the accent colour, false
    // points right in the title colour.
    if (l.arrow) {
        const QImage arrow = SvgAssetWidget::render(*l.arrow ? QStringLiteral("assets/svgs/arrow_bottom.svg")
                                                             : QStringLiteral("assets/svgs/arrow_right.svg"),
                                                    10, *l.arrow ? accentColor() : ThemeUtil::titleColor(),
                                                    devicePixelRatioF());
        if (!arrow.isNull())
            p.drawImage(QRectF(x, firstLine.center().y() - 4.5, 10, 10), arrow);
        // 10 px for the arrow and 5 px of gap, which also shifts the title.
        x += 15;
    }
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width. The w
    // + 1 below makes up for it: with a right of 299 and w of 20 the box covers 279 to 299.
    int lineRight = firstLine.right();
    if (!l.trailing.isEmpty()) {
        p.setFont(pixelFont(10));
        p.setPen(accentColor());
        const int w = subMetrics.horizontalAdvance(l.trailing);
        p.drawText(QRect(lineRight - w, firstLine.top(), w + 1, firstLine.height()),
                   Qt::AlignVCenter | Qt::AlignRight, l.trailing);
        // The title must end 10 px before the trailing text.
        lineRight -= w + 10;
    }
    p.setFont(pixelFont(l.titlePx));
    p.setPen(ThemeUtil::titleColor());
    const int room = lineRight - x;
    // The title is shortened first and its suffix gets what is left, so a long title can push the
    // suffix out entirely.
    const QString title = TextUtil::elided(l.title, pixelFont(l.titlePx), room);
    p.drawText(QRect(x, firstLine.top(), room, firstLine.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    if (!l.titleSuffix.isEmpty()) {
        // Measured on the shortened title, so that the suffix follows directly after what is
        // really drawn.
        const int used = titleMetrics.horizontalAdvance(title);
        const QFontMetrics suffixMetrics(pixelFont(12));
        const int left = x + used;
        if (lineRight - left > 0) {
            p.setFont(pixelFont(12));
            p.drawText(QRect(left, firstLine.top(), lineRight - left, firstLine.height()),
                       Qt::AlignVCenter | Qt::AlignLeft,
                       TextUtil::elided(l.titleSuffix, pixelFont(12), lineRight - left));
        }
    }
    if (twoLines) {
        p.setFont(pixelFont(10));
        p.setPen(ThemeUtil::subtitleColor());
        // bottom() is the last pixel of the first line, so adding 4 leaves the 3 px gap that the
        // block height allowed for.
        const QRect second(l.arrow ? x : firstLine.left(), firstLine.bottom() + 4, right - firstLine.left(),
                           subMetrics.height());
        p.drawText(second, Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(l.subtitle, pixelFont(10), second.width()));
    }
}

void CatalogueModeRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void CatalogueModeRow::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void CatalogueModeRow::mousePressEvent(QMouseEvent* event) {
    // Remembered so that the release can tell whether it ends a press of the same button on this
    // row.
    pressed_ = event->button();
}

void CatalogueModeRow::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton pressed = pressed_;
    // Cleared before any early return, so a press is used up by the next release whatever its
    // outcome.
    pressed_ = Qt::NoButton;
    if (pressed != event->button() || !rect().contains(event->position().toPoint()))
        return;
    // Callbacks get window coordinates, which a menu placed over the window can use directly.
    const QPoint windowPos = mapTo(window(), event->position().toPoint());
    // This is a copy, so the callback can finish even if it deletes the row. No member is used
    // after it has run.
    const Tap tap = event->button() == Qt::RightButton ? onSecondaryTap_ : onTap_;
    if (tap)
        tap(this, windowPos);
}

namespace catalogue_mode {
CatalogueModeHeader*
buildSortView(QWidget* view, ReorderableList* list, int rowHeight, EditorConfigLogic* config,
              std::function<void()> onClose, std::function<QWidget*(const QString& key)> makeRow,
              std::function<bool(const QString& dragged, const QString& target)> passOver) {
    // The view must not have a layout yet, as Qt does not replace an existing one. Through this
    // layout it becomes the parent of header and list.
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* hint = new ThemedLabel(QStringLiteral("*按住四线图标可拖拽完成排序"), 10,
                                 [] { return ThemeUtil::subtitleColor(); });
    // A copy runs: closing may delete the view and with it this header.
    auto* header = new CatalogueModeHeader(
        {hint},
        [onClose = std::move(onClose)] {
            if (onClose) {
                const auto close = onClose;
                close();
            }
        },
        config);
    column->addWidget(header);
    column->addWidget(list, 1);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rule runs after this function has returned, so the height is captured by value.
    list->setGridRule([rowHeight](int width) {
        ReorderableList::Grid grid;
        grid.cell = QSizeF(width, rowHeight);
        return grid;
    });
    // A drag starts only on the handle. If makeRow returns something other than a
    // CatalogueModeRow, the cast gives null and that row cannot be dragged.
    list->setKeyedRows(std::move(makeRow), std::move(passOver), [list](const QString& key, QPoint pos) {
        auto* row = qobject_cast<CatalogueModeRow*>(list->row(key));
        return row && row->isOnHandle(pos);
    });
    // The header already belongs to the view; the caller may use the pointer but must not delete
    // it separately.
    return header;
}

} // namespace catalogue_mode
