#pragma once

#include "widget/mouse_hover.h"

#include <QColor>
#include <QString>

#include <functional>

// The header controls the shelf pages share.

// "更多操作": the icon and the text; the page ground shows behind it while hovered.
class ShelfMoreButton : public MouseHover {
    Q_OBJECT
public:
    ShelfMoreButton();
    static QString text() { return QStringLiteral("更多操作"); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The back arrow with the page's title (22 px); a click pops the page from the shelf navigator.
class ShelfBackButton : public MouseHover {
    Q_OBJECT
public:
    ShelfBackButton(const QString& title, QFont::Weight weight);
    void setTitle(const QString& title);
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    QString title_;
};

// A small header action: a 12 px icon and a 12 px text. While disabled it is grey, shows the
// plain cursor, has no hover ground and ignores clicks.
class ShelfHeaderAction : public MouseHover {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;
    ShelfHeaderAction(const QString& icon, const QString& text, ColorSource color);

    QString text() const { return text_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    // The colour it draws in now.
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString icon_;
    QString text_;
    ColorSource color_;
    bool active_ = true;
};

// The standard header row of a shelf sub-page: 100 px high, 30 px in from the sides.
QWidget* makeShelfHeader(QWidget* left, const QList<QWidget*>& right, int rightSpacing = 12);
