#pragma once

#include "pages/book/logics/editor_band_colors.h"
#include "widget/mouse_hover.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class EditorConfigLogic;
class QPainter;

// What the editor's top and bottom bars share: the band's ground and rule, and the icon buttons.
namespace EditorBars {
// The container colour at the sidebar opacity, with a 1-px rule at the top or bottom edge.
void paintBand(QPainter& p, const QRect& rect, EditorConfigLogic* config, bool ruleAtTop);
QColor separatorColor(EditorConfigLogic* config);
QColor coverColor(EditorConfigLogic* config);
// Every colour a bar and its buttons paint with. A refresh repaints the bar only when this
// changed: the bars refresh on each keystroke, and a repaint of the band repaints every button.
struct BandLook {
    QRgb fill = 0;
    QRgb separator = 0;
    QRgb cover = 0;
    QRgb title = 0;
    bool operator==(const BandLook&) const = default;
};
BandLook bandLook(EditorConfigLogic* config);
// What the band shows over a page of one plain colour: its fill laid on that colour, as the
// painter lays it. None over a picture, whose pixels differ from place to place.
std::optional<QColor> bandGround(EditorConfigLogic* config);
// Any `fill` laid on the page's plain colour, the same way; none over a picture.
std::optional<QColor> groundOver(EditorConfigLogic* config, const QColor& fill);
// setStyleSheet only when the sheet differs: setting one re-polishes the widget even when equal.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet);
} // namespace EditorBars

// A toolbar button: icon over a label (or an icon alone), painted with the given look.
class EditorBarButton : public MouseHover {
    Q_OBJECT
public:
    struct Look {
        QString label;
        std::optional<QColor> color;      // icon and label; else the title colour
        std::optional<QColor> labelColor; // label only
        bool selected = false;
        bool highlighted = false; // icon-only buttons: the accent colour
        bool operator==(const Look&) const = default;
    };
    // An empty label makes an icon-only button of the status bar (35 wide, 18-px icon).
    EditorBarButton(const QString& icon, EditorConfigLogic* config, std::function<void()> action,
                    QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    QSize sizeHint() const override;
    void setIconOnly(bool on) { iconOnly_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    EditorConfigLogic* config_;
    std::function<void()> action_;
    Look look_;
    bool iconOnly_ = false;
};
