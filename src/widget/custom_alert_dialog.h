#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class OverlayHost;

// The confirmation dialog. Fill the fields and call show(); it returns at once. A button first
// closes the dialog and then calls its callback; the close cross, and a click on the mask or Esc
// when `dismissible`, close it without calling either. One confirmation dialog at most is open: a
// second one takes the place of the first, whose callbacks then never run.
struct CustomAlertDialog {
    QString title = QStringLiteral("温馨提示");
    QString content;
    QString cancelText = QStringLiteral("取消");
    std::function<void()> cancelCallback;
    QString confirmText = QStringLiteral("确定");
    std::function<void()> confirmCallback;
    bool dismissible = false;
    bool hideCancel = false;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;

    // The content as the dialog lays it out: 14 px at line height 1.5, 290 wide, at most 10 lines,
    // the tenth ending with an ellipsis when the text is longer. An empty content has no lines.
    struct ContentLayout {
        QStringList lines;
        int height = 0;
    };
    static ContentLayout layoutContent(const QString& content);

    // "清空回收站": the warning that emptying a recycle bin cannot be undone; `confirmed` runs on
    // "确定".
    static CustomAlertDialog emptyTrash(std::function<void()> confirmed);
    static constexpr int contentWidth = 290;
    static constexpr int maxLines = 10;
};
