#pragma once

#include "entity/chapter_entity.h"

#include <QString>
#include <QStringList>

#include <functional>

class EditorConfigLogic;
class OverlayHost;

// "新建大纲": one outline entry of the book, of a kind picked from the six and with a typed title,
// stored after every outline entry of the book. The callback gets the stored entry after the
// dialog has closed; when storing fails the dialog stays open and nothing is called.
struct CreateOutlineDialog {
    QString bookId;
    int outlineType = 1; // 1-6, preselected
    std::function<void(const ChapterPtr&)> createdCallback;
    // Whether the entry's text starts indented, read when it is stored; indented without one.
    EditorConfigLogic* config = nullptr;

    CreateOutlineDialog() = default;
    CreateOutlineDialog(QString bookId, int outlineType,
                        std::function<void(const ChapterPtr&)> createdCallback)
        : bookId(std::move(bookId))
        , outlineType(outlineType)
        , createdCallback(std::move(createdCallback)) {}

    quint64 show(OverlayHost& host) const;

    // The kinds by type 1-6.
    static const QStringList& kindNames();
    static constexpr int titleLimit = 40;
};
