/*
 * Builds a dialog with two picker fields, province and city, and passes the confirmed choice to
 * onSelected. Fields, dropdowns and confirm button share one SelectCityLogic: a tap on a field
 * opens a dropdown, and a choice there changes that state and then refreshes both fields and the
 * button.
 */
#include "widget/select_city_dialog.h"

#include "logic/select_city_logic.h"
#include "services/cities/city_util.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/dropdown_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/picker_field.h"

#include <QHBoxLayout>

#include <memory>

quint64 SelectCityDialog::show(OverlayHost& host) const {
    // Shared by the lambdas below, which are used after show() has returned and keep the state
    // alive.
    auto state = std::make_shared<SelectCityLogic>(
        CityUtil::instance().provinceList,
        [](const QString& province) { return CityUtil::instance().getCityList(province); }, initialValue);
    auto* body = new QWidget;
    // The card's full width: 350 less its content margins.
    body->setFixedWidth(DialogCard::maxWidth - 60);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* province = new PickerField([state] { return state->province(); });
    auto* city = new PickerField([state] { return state->city(); });
    row->addWidget(province, 1);
    row->addWidget(city, 1);
    auto* card = new DialogCard(title, body);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    // A copy, so that the tap handler does not depend on this object still existing.
    const auto callback = onSelected;
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    // Must run after every change of the state, and once before the dialog is shown so that the
    // button matches the initial value.
    const auto refresh = [province, city, confirm, state] {
        province->update();
        city->update();
        confirm->setCursor(state->canConfirm() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        confirm->setEnabled(state->canConfirm());
    };
    confirm->setOnTap([state, callback](QWidget* self, QPoint) {
        if (!state->canConfirm())
            return;
        const QString value = state->result();
        closeDialogThen(self, callback, value);
    });
    const auto open = [body, refresh](QWidget* field, QStringList items, const QString& value,
                                      std::function<void(int)> choose) {
        DropdownDialog dropdown;
        dropdown.target = field;
        dropdown.items = items;
        // indexOf gives -1 when the current value is not in the list.
        dropdown.selectedIndex = int(items.indexOf(value));
        // As wide as one field: a body of 290 less the gap of 10, halved, is 140.
        dropdown.width = (body->width() - 10) / 2;
        dropdown.callback = [choose = std::move(choose), refresh](int i) {
            choose(i);
            refresh();
        };
        showOnHostOf(field, dropdown);
    };
    province->setOnTap([open, state](QWidget* f, QPoint) {
        open(f, state->provinces(), state->province(), [state](int i) { state->chooseProvince(i); });
    });
    // The cities are read at the tap, not when the dialog is built, so the list follows the
    // province chosen by then.
    city->setOnTap([open, state](QWidget* f, QPoint) {
        open(f, state->cities(), state->city(), [state](int i) { state->chooseCity(i); });
    });
    refresh();
    return host.showDialog(card, DialogOptions{});
}
