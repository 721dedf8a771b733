#pragma once

#include <QWidget>

class OverlayHost;

class SpellingRecordLogic;
class QVBoxLayout;

// "拼字记录": the user's ten newest contests, read once when it opens. Only the cross closes it.
struct SpellingRecordDialog {
    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// The dialog's list; a record row paints its texts (all of them plain text from the server).
class SpellingRecordList : public QWidget {
    Q_OBJECT
public:
    explicit SpellingRecordList(QWidget* parent = nullptr);

    SpellingRecordLogic* logic() const { return logic_; }
    // Each shown row's texts: mode + result, time, progress, participants, joined by "|".
    QStringList rowTexts() const;
    // Where a row draws its four texts, in the order of rowTexts(), in the row's coordinates.
    QList<QRect> rowTextBoxes(int row) const;
    // A row's time, progress and participants as drawn, cut where they do not fit.
    QStringList rowDrawnTexts(int row) const;

private:
    void redraw();

    SpellingRecordLogic* logic_;
    QVBoxLayout* column_ = nullptr;
    QStringList rowTexts_;
    QList<QWidget*> rows_;
};
