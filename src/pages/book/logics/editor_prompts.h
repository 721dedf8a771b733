#pragma once

#include <QString>

#include <functional>

// The alerts and toasts the editor controllers show. The controllers are headless; the editor
// page installs the presenter that puts an alert on the window, tests install a recorder.
struct EditorAlert {
    QString title = QStringLiteral("温馨提示");
    QString content;
    QString cancelText = QStringLiteral("取消");
    QString confirmText = QStringLiteral("确定");
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
};

class EditorPrompts {
public:
    using Presenter = std::function<void(const EditorAlert&)>;
    static void setPresenter(Presenter presenter);
    // Without a presenter the alert is logged and its buttons never run.
    static void alert(const EditorAlert& alert);
};
