/*
 * Lays named child widgets that let clicks through over painted parts and reuses them in order:
 * after five parts, a call with three renames three and hides two.
 */
#include "widget/named_parts.h"

#include <QWidget>

void NamedParts::place(const QList<std::pair<QRect, QString>>& parts) {
    qsizetype used = 0;
    for (const auto& [rect, name] : parts) {
        if (used == marks_.size()) {
            auto* mark = new QWidget(owner_);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            marks_ << mark;
        }
        QWidget* mark = marks_.at(used++);
        mark->setAccessibleName(name);
        mark->setGeometry(rect);
        mark->show();
    }
    for (qsizetype i = used; i < marks_.size(); ++i)
        marks_.at(i)->hide();
}
