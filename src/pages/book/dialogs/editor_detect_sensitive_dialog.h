#pragma once

#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <functional>

class OverlayHost;

class CustomSwitch;
class EditorConfigLogic;
class MouseHover;
class QLineEdit;

// The sensitive-word settings: real-time highlighting on or off, the built-in list and the own
// words switched on or off, and the own words themselves. Every change is stored at once and the
// callback (the pane's re-detection) runs after it.
struct EditorDetectSensitiveDialog {
    std::function<void()> callback;
    // The configuration the settings are read from and stored in; without one they show off and
    // store nothing.
    EditorConfigLogic* config = nullptr;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// Lays its items out left to right, wrapping into lines.
class ChipFlowLayout : public QLayout {
public:
    explicit ChipFlowLayout(int spacing, QWidget* parent = nullptr);
    ~ChipFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

// The dialog's card.
class EditorDetectSensitiveContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 600;
    static constexpr int shadowMargin = 10;
    static constexpr int maxWordLength = 20;

    EditorDetectSensitiveContent(std::function<void()> callback, EditorConfigLogic* config,
                                 QWidget* parent = nullptr);

    CustomSwitch* highlightSwitch() const { return switch_; }
    MouseHover* localRow() const { return localRow_; }
    MouseHover* diyRow() const { return diyRow_; }
    QLineEdit* entry() const { return entry_; }
    // The chips' delete badges, in list order.
    QList<MouseHover*> deleteBadges() const { return badges_; }
    QStringList chipTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildChips();
    void addWord();
    void removeWord(int index);
    void changed();

    QPointer<EditorConfigLogic> config_;
    std::function<void()> callback_;
    CustomSwitch* switch_;
    MouseHover* localRow_;
    MouseHover* diyRow_;
    QLineEdit* entry_;
    QWidget* chips_;
    ChipFlowLayout* chipLayout_;
    QList<QWidget*> chipWidgets_;
    QList<MouseHover*> badges_;
    QStringList shownWords_;
};
