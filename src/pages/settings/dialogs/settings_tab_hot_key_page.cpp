/*
 * Shows the hot-key rows and records a new combination for the one selected. Tapping a box sets
 * selected_ and the service's recording flag, and from then on the application-wide event filter
 * takes the key presses, hands them to HotKeyRecordingLogic and rebuilds when one was stored. The
 * row goes on waiting after a recorded key, so a further press replaces it; a mouse press
 * elsewhere or the page's destruction ends the wait. The quick-input modifier is chosen from a
 * dropdown and takes no part in recording.
 */
#include "pages/settings/dialogs/settings_tab_hot_key_page.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "pages/settings/dialogs/settings_controls.h"
#include "pages/settings/logics/hot_key_recording_logic.h"
#include "widget/dropdown_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr QRgb waitingColor = 0xFFFF4D4F;
// Marks a box as belonging to a hot key and holds its type as an int. The quick-input box goes
// without it, which is how keyBox, quickInputBox and eventFilter tell the two sorts apart.
const char* typeProperty = "hotKeyType";

// Returns the row and hands out its layout through `line`, so the caller can append the control
// after the label.
QWidget* rowWithLabel(const QString& label, QHBoxLayout** line) {
    auto* row = new QWidget;
    row->setFixedHeight(54);
    *line = new QHBoxLayout(row);
    (*line)->setContentsMargins(0, 0, 0, 0);
    (*line)->setSpacing(0);
    auto* title = new ThemedLabel(label, 14, [] { return ThemeUtil::titleColor(); });
    title->setFixedWidth(100);
    (*line)->addWidget(title);
    (*line)->addSpacing(20);
    return row;
}
} // namespace

SettingsTabHotKeyPage::SettingsTabHotKeyPage(QWidget* parent)
    : SettingsTabPage(QStringLiteral("设置热键"), parent) {
    rebuild();
    // Installed on the application, not on the page, because keys must be caught whichever widget
    // has the focus and presses must be seen anywhere in the program.
    qApp->installEventFilter(this);
}

SettingsTabHotKeyPage::~SettingsTabHotKeyPage() {
    qApp->removeEventFilter(this);
    // The flag lives in the hot-key service and outlasts the page; left on, it would keep the hot
    // keys silent after the dialog closes.
    HotKeyUtil::instance().setRecording(false);
}

// A rebuild hides the old body but deletes it later, so for a while findChildren returns old and
// new boxes. The visibility test picks the current one; null when there is none.
SettingsSelectionBox* SettingsTabHotKeyPage::keyBox(HotKeyType type) const {
    const auto boxes = findChildren<SettingsSelectionBox*>();
    for (auto* box : boxes) {
        const QVariant v = box->property(typeProperty);
        if (v.isValid() && v.toInt() == int(type) && box->isVisibleTo(this))
            return box;
    }
    return nullptr;
}

SettingsSelectionBox* SettingsTabHotKeyPage::quickInputBox() const {
    const auto boxes = findChildren<SettingsSelectionBox*>();
    for (auto* box : boxes)
        if (!box->property(typeProperty).isValid() && box->isVisibleTo(this))
            return box;
    return nullptr;
}

void SettingsTabHotKeyPage::buildBody(QVBoxLayout* body) {
    for (const auto& row : HotKeyRecordingLogic::rows()) {
        QHBoxLayout* line = nullptr;
        QWidget* widget = rowWithLabel(row.label, &line);
        const HotKeyType type = row.type;
        auto* box = new SettingsSelectionBox(
            [type] { return HotKeyUtil::hotKeyDesc(HotKeyUtil::getHotKey(type)); }, false);
        box->setProperty(typeProperty, int(type));
        box->setHighlighted([this, type] { return selected_ == type; });
        box->setOnTap([this, type](QWidget*, QPoint) { selectRow(type); });
        line->addWidget(box);
        // The prompt exists only in a body built while this row is selected, so each change of
        // selected_ needs a rebuild.
        if (selected_ == type) {
            line->addSpacing(10);
            line->addWidget(new ThemedLabel(QStringLiteral("请输入新的快捷键"), 12,
                                            [] { return QColor::fromRgba(waitingColor); }));
        }
        line->addStretch(1);
        body->addWidget(widget);
    }
    QHBoxLayout* line = nullptr;
    QWidget* widget = rowWithLabel(QStringLiteral("快捷输入"), &line);
    auto* box = new SettingsSelectionBox(
        [] { return HotKeyUtil::keyModifierDesc(HotKeyUtil::getQuickInputKeyModifier()); }, true);
    box->setOnTap([this](QWidget* element, QPoint) { selectQuickInputModifier(element); });
    line->addWidget(box);
    line->addSpacing(10);
    line->addWidget(
        new ThemedLabel(QStringLiteral("+数字键"), 12, [] { return ThemeUtil::subtitleColor(); }));
    line->addStretch(1);
    body->addWidget(widget);
    body->addStretch(1);
}

// Also moves the wait from one row to another: the flag is simply set again and selected_
// replaced.
void SettingsTabHotKeyPage::selectRow(HotKeyType type) {
    HotKeyUtil::instance().setRecording(true);
    selected_ = type;
    rebuild();
}

// Clears the flag in any case but rebuilds only if a row was waiting, so extra calls cost nothing.
void SettingsTabHotKeyPage::endRecording() {
    HotKeyUtil::instance().setRecording(false);
    if (!selected_)
        return;
    selected_.reset();
    rebuild();
}

bool SettingsTabHotKeyPage::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees every event of the application; with no row waiting it lets them all
    // through.
    if (!selected_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press on a key box moves the selection through the box's tap; any other press ends it.
        bool onKeyBox = false;
        // The press may land on a child of the box, so the parents are searched for the mark as
        // well.
        for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (w->property(typeProperty).isValid())
                onKeyBox = true;
        // The same press is also delivered to the native window object, which has no parent
        // widgets to search. Counting it would end the recording even for a press on a key box.
        if (!onKeyBox && watched->isWidgetType())
            endRecording();
        return false;
    }
    // Qt sends this ahead of the key press. Accepting it skips the shortcut lookup, and the key
    // then arrives as the KeyPress handled below.
    case QEvent::ShortcutOverride:
        // Taken here, so that no shortcut of the window fires while a row waits.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key are swallowed but not recorded, so holding a refused key brings
        // one toast and not a stream of them.
        if (!key->isAutoRepeat()) {
            const auto result = HotKeyRecordingLogic::fromKeyPress(key->key(), key->modifiers());
            if (result.outcome == HotKeyRecordingLogic::Outcome::refused)
                HUDUtil::showToast(HotKeyRecordingLogic::refusedToast);
            else if (HotKeyRecordingLogic::record(*selected_, result))
                rebuild();
        }
        // The first receiver of a press stops it: each press counts once, Esc does not close the
        // dialog and Ctrl + S does not sync.
        return true;
    }
    default:
        return false;
    }
}

void SettingsTabHotKeyPage::selectQuickInputModifier(QWidget* anchor) {
    // The dropdown's callback may run after the page is gone; the choice is then still stored and
    // only the rebuild is left out.
    QPointer<SettingsTabHotKeyPage> self(this);
    QStringList labels;
    for (KeyModifier m : HotKeyRecordingLogic::quickInputModifiers())
        labels << HotKeyUtil::keyModifierDesc(m);
    DropdownDialog dropdown;
    dropdown.target = anchor;
    // This is -1 when the stored modifier is not among the entries.
    dropdown.selectedIndex = HotKeyRecordingLogic::quickInputIndex();
    dropdown.items = labels;
    dropdown.callback = [self](int index) {
        HotKeyRecordingLogic::selectQuickInputModifier(index);
        if (self)
            self->rebuild();
    };
    showOnHostOf(this, dropdown);
}
