/*
 * Keeps a stack of named pages as child widgets, with the top one shown over the same rectangle. A
 * push builds the page through the builder and hides the one below; a pop reverses that and then
 * runs the callback stored with the removed entry.
 */
#include "pages/bookshelf/widgets/bookshelf_navigator.h"

#include <QPointer>

#include <vector>

struct BookshelfNavigator::Impl {
    struct Entry {
        QString name;
        // Guarded because a page can be deleted while its entry stays on the stack.
        QPointer<QWidget> page;
        std::function<void()> onPopped;
    };
    Builder builder;
    std::vector<Entry> stack;
};

BookshelfNavigator::BookshelfNavigator(Builder builder, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>()) {
    d->builder = std::move(builder);
    // The first page is pushed here and pop() refuses to remove it, so the depth does not fall
    // below 1.
    push(QStringLiteral("/"));
}

BookshelfNavigator::~BookshelfNavigator() = default;

void BookshelfNavigator::push(const QString& name, const QString& argument, std::function<void()> onPopped) {
    QWidget* page = d->builder ? d->builder(name, argument) : nullptr;
    if (!page)
        page = new QWidget;
    page->setParent(this);
    page->setGeometry(rect());
    if (!d->stack.empty() && d->stack.back().page)
        d->stack.back().page->hide();
    d->stack.push_back({name, page, std::move(onPopped)});
    // Changing the parent leaves a widget hidden, so it has to be shown explicitly.
    page->show();
    page->raise();
}

bool BookshelfNavigator::pop() {
    if (d->stack.size() <= 1)
        return false;
    // The entry leaves the stack before its callback runs. From depth 3, onPopped already sees
    // depth 2 and may push again.
    Impl::Entry top = std::move(d->stack.back());
    d->stack.pop_back();
    if (top.page) {
        top.page->hide();
        // Later: the pop often comes from a control of the page itself.
        top.page->deleteLater();
    }
    if (QWidget* below = d->stack.back().page) {
        below->setGeometry(rect());
        below->show();
    }
    if (top.onPopped)
        top.onPopped();
    return true;
}

int BookshelfNavigator::depth() const {
    return int(d->stack.size());
}

QWidget* BookshelfNavigator::currentPage() const {
    return d->stack.empty() ? nullptr : d->stack.back().page.data();
}

QString BookshelfNavigator::currentRoute() const {
    return d->stack.empty() ? QString() : d->stack.back().name;
}

BookshelfNavigator* BookshelfNavigator::of(const QWidget* inside) {
    // The search starts at the parent, so a navigator passed in does not find itself.
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<BookshelfNavigator*>(w))
            return nav;
    return nullptr;
}

void BookshelfNavigator::resizeEvent(QResizeEvent*) {
    for (const auto& e : d->stack)
        if (e.page)
            e.page->setGeometry(rect());
}
