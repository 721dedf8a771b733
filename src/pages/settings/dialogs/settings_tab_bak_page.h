#pragma once

#include "pages/settings/dialogs/settings_tab_page.h"

#include <qcoro/qcorotask.h>

class SettingsListItemWidget;

// "数据备份": the daily automatic backup, the format of the files, a backup on demand with the
// time of the last one, and the backup folder with "修改" and "查看".
class SettingsTabBakPage : public SettingsTabPage {
    Q_OBJECT
public:
    // "修改" asks for the folder through the program's folder picker.
    explicit SettingsTabBakPage(QWidget* parent = nullptr);

    QString bakPath() const { return bakPath_; }

    void switchAutoBak();
    void modifyBakFormat(bool isInnerFormat);
    QCoro::Task<> doOnceBak();
    QCoro::Task<> modifyBakPath();
    void openBakPath();

    static inline const QString startedToast = QStringLiteral("后台已开始备份，请稍后");
    static inline const QString doneToast = QStringLiteral("备份成功");

protected:
    void buildBody(QVBoxLayout* body) override;

private:
    void getBakPath();

    QString bakPath_;
};
