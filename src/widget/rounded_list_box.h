#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// A box in the page ground with rounded corners holding a scrolling column of rows, as the
// dialogs of the shelf list their entries.
class RoundedListBox : public QWidget {
    Q_OBJECT
public:
    RoundedListBox(qreal radius, int sideMargin, QWidget* parent = nullptr);

    // Replaces the rows (taken over).
    void setRows(const QList<QWidget*>& rows);
    QList<QWidget*> rows() const;
    // Scrolls the list so that the row at `index` shows whole, once the rows are laid out.
    void ensureRowVisible(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
};
