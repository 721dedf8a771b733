#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>

// The stack of pages of the window, addressed by route name. Each shown page gets a route id;
// the overlay and the controller registry follow the ids through the signals.
class Navigator : public QWidget {
    Q_OBJECT
public:
    enum class Transition { none, slideUp };
    using PageBuilder = std::function<QWidget*(const std::any& argument)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void define(const QString& name, PageBuilder builder, Transition transition = Transition::none,
                int durationMs = 0);
    // Tests turn the transitions off.
    static void setAnimationsEnabled(bool enabled);

    // Shows the route on top. Does nothing (false) for an unknown route or one that is already on
    // top, so one book's editor can never be stacked on another's.
    bool push(const QString& name, std::any argument = {});
    // Removes the top page; the first one stays.
    bool pop();
    // Removes every page above the first.
    void popUntilRoot();
    // Removes every route at once, without transitions, and then shows `name`: the old pages are
    // gone before the new one builds.
    bool resetTo(const QString& name, std::any argument = {});

    // Completes once the route's page has been destroyed and its controllers closed (popped or
    // reset away): true, also at once for a route that is gone already. False when the navigator
    // is destroyed first (the window closed with the route still there): the waiter must not
    // touch the navigator then. Each waiter resumes exactly once, after the step that removed the
    // route has finished.
    QCoro::Task<bool> disposal(int routeId);
    // The id of the route of that name that is shown or still sliding away, 0 when there is none.
    int routeId(const QString& name) const;

    QString currentRoute() const;
    int currentRouteId() const;
    QWidget* currentPage() const;
    int depth() const;

Q_SIGNALS:
    // A route is about to build its page: what the page registers belongs to it.
    void routeBuilding(int routeId, const QString& name);
    void currentRouteChanged(int routeId, const QString& name);
    // Popped, removed or replaced.
    void routeRemoved(int routeId, const QString& name);
    // The page of a removed route has been destroyed.
    void routeDisposed(int routeId, const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
