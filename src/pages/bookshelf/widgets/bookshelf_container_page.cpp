#include "pages/bookshelf/widgets/bookshelf_container_page.h"

#include "appearance/theme_util.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// Holds the group, sort, batch edit and trash routes until their pages are built: the route and
// its argument, and a way back.
class StandInShelfPage : public QWidget {
public:
    StandInShelfPage(const QString& route, const QString& argument)
        : route_(route)
        , argument_(argument) {
        setObjectName(route);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(30, 40, 30, 30);
        auto* back = new MouseHover(
            new ThemedLabel(QStringLiteral("返回"), 16, [] { return ThemeUtil::titleColor(); }), nullptr);
        back->setCursor(Qt::PointingHandCursor);
        back->setFixedSize(60, 30);
        back->setOnTap([this](QWidget*, QPoint) {
            if (auto* nav = BookshelfNavigator::of(this))
                nav->pop();
        });
        column->addWidget(back);
        column->addStretch();
    }
    QString argument() const { return argument_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(ThemeUtil::subtitleColor());
        p.drawText(rect(), Qt::AlignCenter, route_);
    }

private:
    QString route_;
    QString argument_;
};
} // namespace

QWidget* BookshelfContainerPage::buildRoute(const QString& name, const QString& argument) {
    // The sub-pages of the shelf go here as they are built.
    if (name == QLatin1String("/bookGroup") || name == QLatin1String("/bookSort") ||
        name == QLatin1String("/bookBatchEdit"))
        return new StandInShelfPage(name, argument);
    if (name == QLatin1String("/bookTrash"))
        return new StandInShelfPage(name, QString());
    return new BookshelfPage;
}

BookshelfContainerPage::BookshelfContainerPage(QWidget* parent)
    : QWidget(parent)
    , navigator_(new BookshelfNavigator(&BookshelfContainerPage::buildRoute)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(navigator_);
}
