#pragma once

#include <QPointer>
#include <QWidget>

class EditorConfigLogic;
class QVBoxLayout;

// The rows of one settings panel type. Built once; refresh() brings every row to the editor
// configuration's current values in place.
class EditorSettingList : public QWidget {
    Q_OBJECT
public:
    // Free space under the last row.
    static constexpr int bottomSpace = 35;

    explicit EditorSettingList(EditorConfigLogic* config, QWidget* parent = nullptr);
    virtual void refresh() = 0;

protected:
    // Rows go in this column, top to bottom; finish() ends it.
    QVBoxLayout* column() const { return column_; }
    void finish();
    // The colour of underlines, frames and dividers: the panel's cover colour.
    QColor lineColor() const;

    QPointer<EditorConfigLogic> config_;

private:
    QVBoxLayout* column_;
};
