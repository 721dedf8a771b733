/*
 * Keeps a stack of live pages and shows the top one; a covered page is hidden, not destroyed, so
 * returning to it keeps its state. A push announces the route, builds the page and then stacks it.
 * A pop moves the entry from `stack` to `leaving` until its slide ends, and then deletes the page,
 * signals the disposal and wakes the coroutines in `waiters`. A route id found in either list
 * counts as present, which is how `disposal` decides whether to wait.
 */
#include "app/navigator.h"

#include <QHash>
#include <QPointer>
#include <QPropertyAnimation>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace {
bool animationsEnabled = true;
}

struct Navigator::Impl {
    struct Route {
        PageBuilder builder;
        Transition transition = Transition::none;
        int durationMs = 0;
    };
    struct Entry {
        int id;
        QString name;
        QPointer<QWidget> page;
    };
    // A coroutine suspended in `disposal`, with where its answer goes.
    struct Waiter {
        int routeId;
        std::coroutine_handle<> handle;
        // Points into the suspended coroutine's frame, so it is written before the resume and not
        // touched after it.
        bool* disposed;
    };
    QHash<QString, Route> routes;
    std::vector<Entry> stack;
    // Popped, their pages still sliding away.
    std::vector<Entry> leaving;
    std::vector<Waiter> waiters;
    // Ids count up from 1, which leaves 0 free to mean no route.
    int nextId = 1;

    bool isPresent(int id) const {
        const auto has = [id](const Entry& e) { return e.id == id; };
        return std::any_of(stack.begin(), stack.end(), has) ||
               std::any_of(leaving.begin(), leaving.end(), has);
    }
    // Takes the waiters out first: a resumed coroutine may wait again, or destroy the navigator.
    std::vector<Waiter> take(const std::vector<int>& ids) {
        std::vector<Waiter> taken;
        std::erase_if(waiters, [&](const Waiter& w) {
            if (std::find(ids.begin(), ids.end(), w.routeId) == ids.end())
                return false;
            taken.push_back(w);
            return true;
        });
        return taken;
    }
    static void resume(const std::vector<Waiter>& ready, bool disposed) {
        for (const Waiter& w : ready) {
            *w.disposed = disposed;
            w.handle.resume();
        }
    }

    class DisposalAwaiter {
    public:
        DisposalAwaiter(Impl& d, int id)
            : d_(d)
            , id_(id) {}
        // An id that is gone or was never given out does not suspend, and the answer stays at its
        // initial true.
        bool await_ready() const { return !d_.isPresent(id_); }
        void await_suspend(std::coroutine_handle<> handle) {
            d_.waiters.push_back({id_, handle, &disposed_});
        }
        bool await_resume() const { return disposed_; }

    private:
        Impl& d_;
        int id_;
        bool disposed_ = true;
    };
};

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>()) {}

Navigator::~Navigator() {
    // Nothing waits past the navigator: the waiters learn that their routes were never disposed.
    std::vector<Impl::Waiter> waiting = std::move(d->waiters);
    d->waiters.clear();
    // The members are destroyed after this body, so `d` still exists while the coroutines run.
    Impl::resume(waiting, false);
}

void Navigator::define(const QString& name, PageBuilder builder, Transition transition, int durationMs) {
    d->routes.insert(name, {std::move(builder), transition, durationMs});
}

void Navigator::setAnimationsEnabled(bool enabled) {
    animationsEnabled = enabled;
}

bool Navigator::push(const QString& name, std::any argument) {
    const auto route = d->routes.constFind(name);
    if (route == d->routes.cend())
        return false;
    if (!d->stack.empty() && d->stack.back().name == name)
        return false;
    const int id = d->nextId++;
    // Sent before the builder runs, so that controllers the page registers find their route's id;
    // the stack still shows the previous route here.
    Q_EMIT routeBuilding(id, name);
    QWidget* page = route->builder ? route->builder(argument) : new QWidget;
    page->setParent(this);
    page->setGeometry(rect());
    QPointer<QWidget> below = d->stack.empty() ? nullptr : d->stack.back().page;
    d->stack.push_back({id, name, page});
    page->show();
    page->raise();
    Q_EMIT currentRouteChanged(id, name);
    const int ms = animationsEnabled ? route->durationMs : 0;
    // During the slide the page below stays visible, and is hidden at the end. With a height of
    // 600 the page moves from (0, 600) to (0, 0).
    if (route->transition == Transition::slideUp && ms > 0) {
        // Child of the page: deleting the page midway ends the slide with it.
        auto* anim = new QPropertyAnimation(page, "pos", page);
        anim->setDuration(ms);
        anim->setStartValue(QPoint(0, height()));
        anim->setEndValue(QPoint(0, 0));
        anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim, &QAbstractAnimation::finished, this, [below] {
            if (below)
                below->hide();
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (below) {
        below->hide();
    }
    return true;
}

bool Navigator::pop() {
    if (d->stack.size() <= 1)
        return false;
    Impl::Entry top = d->stack.back();
    d->stack.pop_back();
    d->leaving.push_back(top);
    const Impl::Entry& now = d->stack.back();
    if (now.page) {
        now.page->setGeometry(rect());
        now.page->show();
    }
    Q_EMIT routeRemoved(top.id, top.name);
    Q_EMIT currentRouteChanged(now.id, now.name);
    const auto route = d->routes.constFind(top.name);
    const int ms = animationsEnabled && route != d->routes.cend() ? route->durationMs : 0;
    // The order matters: the id leaves the list first, so a coroutine asking again sees the route
    // as gone; the waiters resume last, since one may destroy the navigator.
    const auto dispose = [this, top] {
        std::erase_if(d->leaving, [&top](const Impl::Entry& e) { return e.id == top.id; });
        delete top.page.data();
        Q_EMIT routeDisposed(top.id, top.name);
        Impl::resume(d->take({top.id}), true);
    };
    if (ms > 0 && top.page && route->transition == Transition::slideUp) {
        // Child of the navigator, not of the page, because `dispose` deletes the page while this
        // animation is still emitting `finished`.
        auto* anim = new QPropertyAnimation(top.page, "pos", this);
        anim->setDuration(ms);
        anim->setStartValue(top.page->pos());
        anim->setEndValue(QPoint(0, height()));
        anim->setEasingCurve(QEasingCurve::InCubic);
        connect(anim, &QAbstractAnimation::finished, this, dispose);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        dispose();
    }
    return true;
}

void Navigator::popUntilRoot() {
    while (pop()) {
    }
}

bool Navigator::resetTo(const QString& name, std::any argument) {
    if (!d->routes.contains(name))
        return false;
    // Waiters are held back until the new page is in place. Resetting a stack with ids 1 and 2
    // collects {2, 1}, and the new page then gets id 3.
    std::vector<int> removed;
    while (!d->stack.empty()) {
        Impl::Entry top = d->stack.back();
        d->stack.pop_back();
        Q_EMIT routeRemoved(top.id, top.name);
        delete top.page.data();
        Q_EMIT routeDisposed(top.id, top.name);
        removed.push_back(top.id);
    }
    const bool pushed = push(name, std::move(argument));
    Impl::resume(d->take(removed), true);
    return pushed;
}

QCoro::Task<bool> Navigator::disposal(int routeId) {
    Impl::DisposalAwaiter disposed(*d, routeId);
    co_return co_await disposed;
}

// Shown routes win over leaving ones: an editor reopened as id 3 while id 2 slides away gives 3.
int Navigator::routeId(const QString& name) const {
    for (const auto* list : {&d->stack, &d->leaving})
        for (const Impl::Entry& e : *list)
            if (e.name == name)
                return e.id;
    return 0;
}

QString Navigator::currentRoute() const {
    return d->stack.empty() ? QString() : d->stack.back().name;
}

int Navigator::currentRouteId() const {
    return d->stack.empty() ? 0 : d->stack.back().id;
}

QWidget* Navigator::currentPage() const {
    return d->stack.empty() ? nullptr : d->stack.back().page.data();
}

int Navigator::depth() const {
    return int(d->stack.size());
}

// Hidden pages are resized as well, ready to be shown again; pages sliding away keep their size.
void Navigator::resizeEvent(QResizeEvent*) {
    for (const auto& e : d->stack)
        if (e.page)
            e.page->setGeometry(rect());
}
