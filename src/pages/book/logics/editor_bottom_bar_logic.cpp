#include "pages/book/logics/editor_bottom_bar_logic.h"

#include <algorithm>

qsizetype EditorBottomBarLogic::countedLength(const QString& oldText, const QString& newText,
                                              bool isInputMethodCommit) {
    const qsizetype d = newText.size() - oldText.size();
    if (d == 0)
        return 0;
    if (d < 0 || d <= 8 || isInputMethodCommit)
        return d;
    return 0;
}

void EditorBottomBarLogic::onContentWillChanged(const QString& oldText, const QString& newText,
                                                bool isInputMethodCommit) {
    const qsizetype d = countedLength(oldText, newText, isInputMethodCommit);
    if (d == 0)
        return;
    typedCount_ = std::max<qint64>(0, typedCount_ + d);
    Q_EMIT counted(d);
    Q_EMIT changed({});
}

void EditorBottomBarLogic::addTypedCount(qsizetype count) {
    typedCount_ = std::max<qint64>(0, typedCount_ + count);
    Q_EMIT changed({});
}
