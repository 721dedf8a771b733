/*
 * Lists the account's devices, each in a row with a platform badge, a name and a menu to rename or
 * delete it. The body loads the list when it is built and rebuilds all rows on every change
 * signal, so menu actions only call the logic and leave the rows alone. Such an action can outlast
 * the row and the body, so it works with a copy of the device and a guarded pointer to the logic.
 * The help icon in the frame explains the limit on devices.
 */
#include "pages/main/dialogs/edit_device_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/main/logics/device_list_logic.h"
#include "widget/content_dialog_frame.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/single_field_dialog.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr QRgb activeColor = ThemeUtil::primaryColor;
constexpr QRgb inactiveColor = 0xFFB8BDCC;

// The platform's mark, white in the row's circle: Android ("1"), a desktop ("3"), Windows ("4"),
// else Apple.
class PlatformBadge : public QWidget {
public:
    PlatformBadge(const QString& platform, bool active)
        : icon_(iconOf(platform))
        , active_(active) {
        setFixedSize(46, 46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(active_ ? activeColor : inactiveColor));
        p.drawEllipse(rect());
        // The mark is requested at the screen's pixel ratio to stay sharp on scaled displays. It
        // is centred in the circle: (46 - 24) / 2 puts it 11 px from the left and the top.
        const QImage mark = SvgAssetWidget::render(icon_, iconSize, Qt::white, devicePixelRatioF());
        // If the mark cannot be rendered, the coloured circle is still drawn alone.
        if (!mark.isNull())
            p.drawImage(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), mark);
    }

private:
    static QString iconOf(const QString& platform) {
        if (platform == QLatin1String("1"))
            return QStringLiteral("assets/svgs/device_android.svg");
        if (platform == QLatin1String("3"))
            return QStringLiteral("assets/svgs/device_desktop.svg");
        if (platform == QLatin1String("4"))
            return QStringLiteral("assets/svgs/device_windows.svg");
        // A device without a platform value ends up here too, as does any value not tested above.
        return QStringLiteral("assets/svgs/device_apple.svg");
    }

    static constexpr int iconSize = 24;
    QString icon_;
    bool active_;
};

class DeviceRow : public QWidget {
public:
    DeviceRow(const DeviceEntity& device, bool thisDevice, std::function<void(QWidget*)> onMore) {
        // The 46 px badge and the margins of 7 px above and below it make exactly 60.
        setFixedHeight(60);
        // Only the status "1" counts as active; a missing status or any other value greys both the
        // badge and the name.
        const bool active = device.status.value_or(QString()) == QLatin1String("1");
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(7, 7, 14, 7);
        line->setSpacing(10);
        line->addWidget(new PlatformBadge(device.platform.value_or(QString()), active));
        auto* name = new ThemedLabel(device.name.value_or(QString()), 14, [active] {
            return active ? ThemeUtil::titleColor() : QColor::fromRgba(inactiveColor);
        });
        name->setWeight(QFont::Medium);
        line->addWidget(name);
        if (thisDevice)
            line->addWidget(
                new ThemedLabel(QStringLiteral("本机"), 10, [] { return QColor::fromRgba(activeColor); }));
        // Takes up the free width, which keeps the menu button at the right edge however short the
        // name is.
        line->addStretch(1);
        auto* more = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/more.svg"), 18,
                                                       [] { return ThemeUtil::subtitleColor(); }),
                                    nullptr);
        // The button of every row bears this name, so a search for one device's button has to
        // start from its row.
        more->setObjectName(QStringLiteral("deviceMore"));
        more->setFixedSize(24, 24);
        more->setCursor(Qt::PointingHandCursor);
        // The clicked element is passed on because the menu uses it as its anchor.
        more->setOnTap([onMore = std::move(onMore)](QWidget* element, QPoint) { onMore(element); });
        line->addWidget(more);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of half the height, 30 px for a row of 60, makes both ends full half circles.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, ThemeUtil::pageBgColor());
    }
};

class DeviceBody : public QWidget {
public:
    DeviceBody()
        : logic_(new DeviceListLogic(this)) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // scrollingColumn() sets `column_`, which redraw() uses, so this comes before the
        // connection and the load.
        outer->addWidget(ContentDialogFrame::scrollingColumn(&column_));
        // Connected before load() is started, so that a change signalled within the call already
        // reaches redraw().
        connect(logic_, &DeviceListLogic::changed, this, [this] { redraw(); });
        fireAndForget(logic_->load(), QStringLiteral("设备列表"));
    }

private:
    void redraw() {
        // The rows are built anew and not updated in place, so the old ones and the closing
        // stretch have to go first.
        ContentDialogFrame::clear(column_);
        for (const DeviceEntity& device : logic_->devices()) {
            // The handler captures the device by value: the loop's reference points into the
            // logic's list, which may have changed by the time of the click.
            column_->addWidget(
                new DeviceRow(device, logic_->isThisDevice(device),
                              [this, device](QWidget* anchor) { onClickDevice(anchor, device); }));
            column_->addSpacing(10);
        }
        column_->addStretch(1);
    }

    void onClickDevice(QWidget* anchor, const DeviceEntity& device) {
        // The menu and the dialogs it leads to need an overlay, so the click has no effect when
        // the body is not on one.
        OverlayHost* on = OverlayHost::holding(this);
        if (!on)
            return;
        // A dialog opened from the menu may still be up when this body is destroyed. The guarded
        // pointer is then null, and confirming does nothing.
        QPointer<DeviceListLogic> logic(logic_);
        CustomPopoverMenu menu;
        menu.target = anchor;
        menu.itemHeight = 34;
        menu.width = 85;
        menu.items << CustomPopoverMenuItem{
            QStringLiteral("修改备注"), std::nullopt, {}, [on, logic, device] {
                SingleFieldDialog field;
                field.title = QStringLiteral("修改设备名称");
                // The field starts with the present name, or empty when the device has none. The
                // logic's own maximum limits the input.
                field.initialText = device.name.value_or(QString());
                field.hint = QStringLiteral("请输入设备备注");
                field.maxLength = DeviceListLogic::maxNameLength;
                // Only starts the renaming. The row's label was fixed when it was built, so a new
                // name appears with the redraw after the logic's next change signal.
                field.callback = [logic, device](const QString& text) {
                    if (logic)
                        fireAndForget(logic->rename(device, text), QStringLiteral("修改备注"));
                };
                field.show(*on);
            }};
        // The red item does not delete at once: it opens an alert, and only that alert's confirm
        // button starts the removal.
        menu.items << CustomPopoverMenuItem{
            QStringLiteral("删除设备"), QColor::fromRgba(ThemeUtil::redAccentColor), {}, [on, logic, device] {
                CustomAlertDialog alert;
                alert.title = QStringLiteral("删除设备");
                alert.content =
                    QStringLiteral("删除设备后，被删除的设备需要重新登陆才能同步数据，是否确认删除？");
                alert.confirmCallback = [logic, device] {
                    if (logic)
                        fireAndForget(logic->remove(device), QStringLiteral("删除设备"));
                };
                alert.show(*on);
            }};
        menu.show(*on);
    }

    DeviceListLogic* logic_;
    QVBoxLayout* column_ = nullptr;
};
} // namespace

quint64 EditDeviceDialog::show(OverlayHost& host) const {
    auto* help = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/warning.svg"), 14,
                                                   [] { return ThemeUtil::subtitleColor(); }),
                                nullptr);
    help->setFixedSize(18, 18);
    help->setCursor(Qt::PointingHandCursor);
    // The overlay is captured as a plain pointer, so it has to outlive the help icon.
    help->setOnTap([on = &host](QWidget*, QPoint) {
        CustomAlertDialog alert;
        alert.title = QStringLiteral("登录设备");
        alert.content = QStringLiteral("系统会限制同时登陆的设备数量，后登录的设备会自动顶下之前登录的设备，"
                                       "被顶下的设备需要重新登陆后才可以使用同步数据功能");
        alert.confirmText = QStringLiteral("知道了");
        // The alert only informs and has no callback, so a single button is enough.
        alert.hideCancel = true;
        alert.show(*on);
    });
    return ContentDialogFrame::show(host,
                                    new ContentDialogFrame(QStringLiteral("设备管理"), new DeviceBody, help));
}
