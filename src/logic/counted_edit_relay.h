#pragma once

#include <QObject>

// The editor's counted edits, for whoever else keeps a count of them (the writing room's contest
// while one runs). The editor and the room know nothing of each other: the editor's session
// passes its counts on here and the room listens. Delivered at once, in order. UI thread only.
class CountedEditRelay : public QObject {
    Q_OBJECT
public:
    static CountedEditRelay& instance();

signals:
    // Characters added (negative: removed) by one counted edit.
    void counted(qsizetype delta);
};
