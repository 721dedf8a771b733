#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "widget/mouse_hover.h"

class ThemedLabel;

// The filled 76 x 30 button of a settings row: the caption in the background colour on the title
// colour.
class SettingsRowButton : public MouseHover {
    Q_OBJECT
public:
    explicit SettingsRowButton(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The one-line settings row: the title in a box of fixed width, 20 px, an optional element, the
// grey value when it is not empty, free space, an optional trailing element and, only when a tap
// is given, a 76 x 30 button (its caption may be empty).
class SettingsListItemWidget : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        QWidget* element = nullptr; // taken over
        QString value;
        QWidget* trailing = nullptr; // taken over
        QString buttonText;
        std::function<void()> buttonTap;
        qreal height = 54;
        qreal titleWidth = 80;
    };

    explicit SettingsListItemWidget(Fields fields, QWidget* parent = nullptr);
    // A row of a title and a value only.
    SettingsListItemWidget(const QString& title, const QString& value, QWidget* parent = nullptr);

    // Null when there is no such part.
    ThemedLabel* valueLabel() const { return value_; }
    MouseHover* button() const { return button_; }
    QString buttonText() const { return buttonText_; }

    void setValue(const QString& value);

private:
    ThemedLabel* value_ = nullptr;
    MouseHover* button_ = nullptr;
    QString buttonText_;
};

// A thin line across a settings list, in the separator colour.
class SettingsSeparator : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The header every settings tab opens with: the title (18 px, semi-bold) over a thin line.
class SettingsTabHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTabHeader(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QSize sizeHint() const override { return {300, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};
