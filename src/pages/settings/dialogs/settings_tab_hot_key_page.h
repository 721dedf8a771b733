#pragma once

#include "pages/settings/dialogs/settings_tab_page.h"
#include "services/hotkeys/hot_key_util.h"

#include <optional>

class SettingsSelectionBox;

// "设置热键": six hot keys changed by selecting a row and pressing the new combination, and the
// modifier of the editor's quick-input keys. While a row waits for a key the hot-key service's
// handlers do nothing; a press anywhere outside the key boxes, or closing the dialog, ends it.
class SettingsTabHotKeyPage : public SettingsTabPage {
    Q_OBJECT
public:
    explicit SettingsTabHotKeyPage(QWidget* parent = nullptr);
    ~SettingsTabHotKeyPage() override;

    std::optional<HotKeyType> selectedType() const { return selected_; }
    SettingsSelectionBox* keyBox(HotKeyType type) const;
    SettingsSelectionBox* quickInputBox() const;

    void selectRow(HotKeyType type);
    void endRecording();

protected:
    void buildBody(QVBoxLayout* body) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectQuickInputModifier(QWidget* anchor);

    std::optional<HotKeyType> selected_;
};
