#pragma once

#include "logic/base_logic.h"

#include <QString>
#include <qcoro/qcorotask.h>

class EditorBodyTabLogic;

// Which of the two panes is active and whether the right one is shown. Single mode always has the
// left pane active; every command on "the current chapter" goes to the active pane.
class EditorBodyTabManagerLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;

    static inline const QString leftTag = QStringLiteral("1");
    static inline const QString rightTag = QStringLiteral("2");

    const QString& activeTag() const { return activeTag_; }
    bool isDoubleTab() const { return isDoubleTab_; }

    EditorBodyTabLogic* getActiveTabLogic() const;
    EditorBodyTabLogic* getLeftTabLogic() const;
    EditorBodyTabLogic* getRightTabLogic() const;

    // Makes a pane active: its find hits are marked again and the catalogue marks its chapter.
    void switchTab(const QString& tag);
    // Split screen with the right pane active; its caller has opened and marked the chapter.
    void openDoubleTab();
    // Back to one pane: the right pane is emptied and the catalogue marks the left pane's chapter.
    // Text the right pane could not store keeps it open unless the author lets it go.
    void closeDoubleTab();

private:
    QCoro::Task<> closeDoubleTabAfterStoring();
    void finishCloseDoubleTab();

    QString activeTag_ = leftTag;
    bool isDoubleTab_ = false;
};
