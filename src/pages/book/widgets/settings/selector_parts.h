#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <functional>

class EditorConfigLogic;
class QPainter;
class QWidget;

// The caption above a colour or picture grid of the theme settings: 11 px, subtitle colour,
// wrapped when the panel is too narrow; the grid starts `gap` below it.
namespace SelectorTitle {
inline constexpr double gap = 10;

QFont font(const QFont& base);
double height(const QFont& font, const QString& title, double width);
// Where the grid starts in a widget of this width.
double gridTop(const QFont& base, const QString& title, double width);
// The title in the side panels' subtitle colour, made readable over `config`'s page.
void paint(QPainter& p, const QFont& base, const QString& title, double width, EditorConfigLogic* config);
} // namespace SelectorTitle

// The right-click menu of an own colour or picture: one row (`text`) that removes entry `index`.
void showSelectorDeleteMenu(QWidget* owner, QPointF pos, const QString& text,
                            std::function<void(int)> onDelete, int index);

// A colour's name as assistive tools read it: "#RRGGBB", with the opacity when not opaque.
QString colorName(const QColor& color);
