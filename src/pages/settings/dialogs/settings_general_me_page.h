#pragma once

#include "pages/settings/dialogs/settings_tab_page.h"

class SettingsCheckBox;
class SettingsSelectionBox;

// "通用设置": the app lock, and for a logged-in user the interval of the automatic cloud sync.
class SettingsGeneralMePage : public SettingsTabPage {
    Q_OBJECT
public:
    explicit SettingsGeneralMePage(QWidget* parent = nullptr);

    SettingsCheckBox* appLockBox() const;
    // Null while logged out.
    SettingsSelectionBox* autoSyncBox() const;

protected:
    void buildBody(QVBoxLayout* body) override;

private:
    void showGesturePasswordDialog(bool on);
    void selectAutoSyncDuration(QWidget* anchor);
};
