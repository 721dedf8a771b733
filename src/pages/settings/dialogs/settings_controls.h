#pragma once

#include "widget/mouse_hover.h"

#include <functional>

// A 20 px check box and its label, the whole control clickable and highlighted under the mouse:
// checked in the accent blue, unchecked an empty grey box. The state is read at paint time.
class SettingsCheckBox : public MouseHover {
    Q_OBJECT
public:
    SettingsCheckBox(const QString& label, int labelPixelSize, std::function<bool()> checked,
                     std::function<void()> onTap, QWidget* parent = nullptr);
    bool isChecked() const { return checked_(); }
    QString label() const { return label_; }
    QString text() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    int pixelSize_;
    std::function<bool()> checked_;
};

// The bordered 150 x 30 selection box with the current label and a downward arrow at its right
// end; the border turns accent blue when `highlighted` says so.
class SettingsSelectionBox : public MouseHover {
    Q_OBJECT
public:
    SettingsSelectionBox(std::function<QString()> text, bool arrow, QWidget* parent = nullptr);
    QString text() const { return text_(); }
    void setHighlighted(std::function<bool()> highlighted) { highlighted_ = std::move(highlighted); }
    QSize sizeHint() const override { return {150, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> text_;
    std::function<bool()> highlighted_;
    bool arrow_;
};
