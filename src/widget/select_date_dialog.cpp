/*
 * Builds a card with three tappable fields that read and change one shared SelectDateLogic. A tap
 * opens a drop-down over that field, the chosen row index goes into the state, and the fields are
 * repainted from it. Confirm hands the state's result to the callback, while cancel passes nothing
 * on.
 */
#include "widget/select_date_dialog.h"

#include "base/clock.h"
#include "logic/select_date_logic.h"
#include "widget/dialog_card.h"
#include "widget/dropdown_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/picker_field.h"

#include <QHBoxLayout>

#include <memory>

quint64 SelectDateDialog::show(OverlayHost& host) const {
    // Shared because show() returns while the dialog is still up: the fields, the drop-down
    // callbacks and the confirm button each hold the state by value.
    auto state = std::make_shared<SelectDateLogic>(initialDate);
    auto* body = new QWidget;
    // The card's full width: 350 less its content margins.
    body->setFixedWidth(DialogCard::maxWidth - 60);
    body->setObjectName(QStringLiteral("selectDateBody"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* year = new PickerField([state] { return QString::number(state->year()); });
    auto* month = new PickerField([state] { return QString::number(state->month()); });
    auto* day = new PickerField([state] { return QString::number(state->day()); });
    row->addWidget(year, 4);
    row->addWidget(month, 3);
    row->addWidget(day, 3);
    const auto refresh = [year, month, day] {
        year->update();
        month->update();
        day->update();
    };
    const auto open = [body, state, refresh](QWidget* field, QStringList items, int value, double share,
                                             std::function<void(int)> choose) {
        DropdownDialog dropdown;
        dropdown.target = field;
        dropdown.items = items;
        dropdown.selectedIndex = SelectDateLogic::markedRow(items, value);
        // Matches the row's 4:3:3 split after its two 10-px gaps: with a body 290 wide, 270 * 0.4
        // gives 108 for the year and 270 * 0.3 gives 81 for month and day.
        dropdown.width = int((body->width() - 20) * share);
        dropdown.callback = [choose = std::move(choose), refresh](int i) {
            choose(i);
            refresh();
        };
        showOnHostOf(field, dropdown);
    };
    // The lists are built at the tap, so the years follow the clock and the days follow the state
    // as it stands then.
    year->setOnTap([open, state](QWidget* f, QPoint) {
        open(f, SelectDateLogic::yearList(Clock::now().date()), state->year(), 0.4,
             [state](int i) { state->chooseYear(i); });
    });
    month->setOnTap([open, state](QWidget* f, QPoint) {
        open(f, SelectDateLogic::monthList(), state->month(), 0.3, [state](int i) { state->chooseMonth(i); });
    });
    day->setOnTap([open, state](QWidget* f, QPoint) {
        open(f, state->dayList(), state->day(), 0.3, [state](int i) { state->chooseDay(i); });
    });
    auto* card = new DialogCard(title, body);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    // Copied so that the button does not refer to this struct, which may be gone by the time it is
    // pressed.
    const auto callback = onSelected;
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, [state, callback] {
        if (callback)
            callback(state->result());
    });
    return host.showDialog(card, DialogOptions{});
}
