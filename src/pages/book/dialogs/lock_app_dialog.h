#pragma once

#include "pages/book/logics/editor_top_bar_logic.h"

#include <QString>

#include <functional>
#include <variant>

class OverlayHost;

// Starts lock mode: the author picks a target of characters or minutes. The model reaches the
// callback only after a valid confirmation; cancel, the close cross and Esc call nothing.
struct LockAppDialog {
    std::function<void(const LockAppModel&)> callback;

    static inline const QString invalidTarget = QStringLiteral("请输入合法的目标");
    static inline const QString timeRange = QStringLiteral("时长模式范围1-360分钟");
    static inline const QString wordRange = QStringLiteral("字数模式范围1-20000字");

    // The field's text checked against the kind: the model, or the toast to show.
    static std::variant<LockAppModel, QString> validate(LockAppType type, const QString& text);
    static QString hint(LockAppType type);

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};
