/*
 * Keeps a stack of window-wide entries over one content widget: dialogs, attached pop-ups and a
 * loading layer, with toasts above them. Entries come in through add and present and normally
 * leave through startClose, which animates, and then remove; replacing a dialog or dropping a
 * route calls remove directly. A closing entry stays in the list until its animation ends, so code
 * that wants an open one must check the flag. Callers hold ids instead of pointers, and an id no
 * longer in the list counts as closed.
 */
#include "widget/overlay/overlay_host.h"

#include "base/callback_awaiter.h"
#include "widget/overlay/loading_view.h"
#include "widget/overlay/overlay_settings.h"
#include "widget/overlay/toast_queue.h"
#include "widget/overlay/toast_view.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

#include <coroutine>
#include <optional>
#include <vector>

namespace {

// Only a dialog may slide; the loading layer is left out of the dialog count and does not close on
// the back key.
enum class EntryKind { dialog, attached, loading };

// What a body asks for: its size hint, or its current size when it has none, within its limits.
QSize preferredSize(const QWidget* w) {
    QSize s = w->sizeHint();
    if (!s.isValid())
        s = w->size();
    return s.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

// One dialog, pop-up or the loading layer: the mask over the whole window with the body on it.
class EntryWidget : public QWidget {
public:
    EntryWidget(QWidget* host, QWidget* body)
        : QWidget(host)
        , body(body) {
        setFocusPolicy(Qt::StrongFocus);
        // As a child of the entry, the body is deleted together with it.
        body->setParent(this);
    }

    OverlayHost::EntryId id = 0;
    EntryKind kind = EntryKind::dialog;
    DialogOptions options;
    // The route that was current at opening; 0 keeps a dialog or pop-up from being dropped with a
    // route.
    int routeId = 0;
    // Where the keyboard was when this entry opened; it goes back there when the entry leaves
    // while holding the keyboard.
    QPointer<QWidget> focusBefore;
    // Set once and not reset: from then on the entry no longer counts as open, though it is still
    // in the list while it animates.
    bool closing = false;
    QPointer<QWidget> body;
    // Set for attached pop-ups only, where it takes the place of the alignment.
    std::optional<QPoint> attachedPos;
    std::function<void()> onMaskClick;
    // Run after a normal close: the caller's callback of the dialog convention.
    std::vector<std::function<void()>> callbacks;
    // Run whenever the entry leaves: whoever waits for the close.
    std::vector<std::function<void()>> waiters;
    // Becomes null by itself after the animation stops, since it is started with
    // DeleteWhenStopped.
    QPointer<QPropertyAnimation> animation;

    QRect bodyTarget() const {
        if (!body)
            return {};
        const QSize hint = preferredSize(body).boundedTo(size());
        if (attachedPos) {
            QPoint p = *attachedPos;
            // Only x is limited, y is kept: a pop-up 200 wide at x 700 in a window 800 wide moves
            // to 600.
            p.setX(std::clamp(p.x(), 0, std::max(0, width() - hint.width())));
            return {p, hint};
        }
        const Qt::Alignment a = options.alignment;
        // Without an alignment the body stays where its geometry already puts it.
        if (a == Qt::Alignment())
            return body->geometry();
        // Each axis is centred unless an edge flag says otherwise: with AlignBottom alone, a 400 x
        // 300 body in a 1000 x 800 window sits at 300, 500.
        int x = (width() - hint.width()) / 2;
        int y = (height() - hint.height()) / 2;
        if (a & Qt::AlignLeft)
            x = 0;
        else if (a & Qt::AlignRight)
            x = width() - hint.width();
        if (a & Qt::AlignTop)
            y = 0;
        else if (a & Qt::AlignBottom)
            y = height() - hint.height();
        return {QPoint(x, y), hint};
    }

    // Where a sliding body starts: beyond the edge it is aligned to.
    QPoint slideStart() const {
        const QRect r = bodyTarget();
        const Qt::Alignment a = options.alignment;
        // Top and bottom are tested before left and right, so a body in a corner slides
        // vertically.
        if (a & Qt::AlignBottom)
            return {r.x(), height()};
        if (a & Qt::AlignTop)
            return {r.x(), -r.height()};
        if (a & Qt::AlignLeft)
            return {-r.width(), r.y()};
        if (a & Qt::AlignRight)
            return {width(), r.y()};
        return r.topLeft();
    }

    // What a fade makes transparent. A click-through entry is masked to its body, and an effect on
    // a masked widget is drawn unmasked and out of place (the body shows at the window's corner):
    // its body fades alone, which looks the same, as its mask is clear.
    QWidget* fadeTarget() {
        // A widget holds one graphics effect and setting another deletes the first, so a body with
        // an effect of a different kind keeps it and the entry fades instead.
        if (options.usePenetrate && body &&
            (!body->graphicsEffect() || qobject_cast<QGraphicsOpacityEffect*>(body->graphicsEffect())))
            return body;
        return this;
    }

    // A slide needs an edge to come from: with AlignCenter or no alignment the dialog fades.
    bool slides() const {
        const Qt::Alignment a = options.alignment;
        return kind == EntryKind::dialog && options.animation == OverlayAnimation::standard &&
               a != Qt::Alignment() && a != Qt::AlignCenter;
    }

    void layoutBody() {
        if (!body)
            return;
        // While the body slides, the animation owns its position, and setting the geometry here
        // would make it jump. A fade animates an effect, so the layout goes on during it.
        if (!animation || animation->targetObject() != body)
            body->setGeometry(bodyTarget());
        // A widget gets no mouse events outside its mask, so clicks beside the body reach what
        // lies beneath.
        if (options.usePenetrate)
            setMask(QRegion(bodyTarget()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (options.maskColor.alpha() == 0)
            return;
        QPainter p(this);
        p.fillRect(rect(), options.maskColor);
    }
    void resizeEvent(QResizeEvent*) override { layoutBody(); }
    // A click is on the mask only if both press and release fall outside the body, so a drag that
    // starts in the body, such as selecting text, does not close the dialog. Both events are
    // accepted to keep them from going on to the host.
    void mousePressEvent(QMouseEvent* e) override {
        pressedOnMask = !body || !body->geometry().contains(e->position().toPoint());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool outside = !body || !body->geometry().contains(e->position().toPoint());
        // The handler may remove this entry before it returns; the lines after it still work
        // because remove defers the deletion.
        if (pressedOnMask && outside && onMaskClick && !closing)
            onMaskClick();
        pressedOnMask = false;
        e->accept();
    }

private:
    bool pressedOnMask = false;
};

} // namespace

// Holds the state and the shared steps behind the public methods. The entries are children of the
// host; the list only gives their order, and remove is the one place that takes an entry out of
// it.
struct OverlayHost::Impl {
    OverlayHost* q;
    QPointer<QWidget> content;
    std::vector<EntryWidget*> entries; // bottom to top
    // Starts at 1 because 0 stands for no entry; ids count up and are not handed out again.
    EntryId nextId = 1;
    int currentRoute = 0;
    ToastQueue* toasts = nullptr;
    ToastView* toastView = nullptr;

    // Finds closing entries too, so that a caller can still wait for one that is on its way out.
    EntryWidget* find(EntryId id) const {
        for (auto* e : entries)
            if (e->id == id)
                return e;
        return nullptr;
    }

    EntryWidget* loading() const {
        for (auto* e : entries)
            if (e->kind == EntryKind::loading && !e->closing)
                return e;
        return nullptr;
    }

    EntryWidget* add(QWidget* body, EntryKind kind, const DialogOptions& options) {
        // Read before the entry exists, so it names the place the keyboard came from and not one
        // inside the entry.
        QWidget* focus = QApplication::focusWidget();
        auto* e = new EntryWidget(q, body);
        if (focus && focus->window() == q->window())
            e->focusBefore = focus;
        e->id = nextId++;
        e->kind = kind;
        e->options = options;
        e->routeId = currentRoute;
        e->setGeometry(q->rect());
        entries.push_back(e);
        return e;
    }

    // Shows an entry made by add, settles the keyboard and starts the opening animation. An
    // attached position must be set before this call, because the first layout reads it.
    void present(EntryWidget* e) {
        e->layoutBody();
        e->show();
        e->raise();
        // The entry has just been raised above everything, so the toast view has to be raised
        // again to stay on top.
        if (toastView)
            toastView->raise();
        QWidget* focus = QApplication::focusWidget();
        // True when a widget of this window outside the entry has the focus; only then does an
        // entry without takeFocus leave the keyboard where it is.
        const bool keyboardHeld =
            focus && focus->window() == q->window() && focus != e && !e->isAncestorOf(focus);
        if (e->options.takeFocus || !keyboardHeld)
            e->setFocus(Qt::OtherFocusReason);
        const int ms = OverlaySettings::current().animationMs;
        // The body is already laid out in its final place, so without animation nothing is left to
        // do.
        if (ms <= 0)
            return;
        if (e->slides()) {
            auto* anim = new QPropertyAnimation(e->body, "pos", e);
            anim->setDuration(ms);
            anim->setStartValue(e->slideStart());
            anim->setEndValue(e->bodyTarget().topLeft());
            anim->setEasingCurve(QEasingCurve::OutCubic);
            e->animation = anim;
            anim->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
        QWidget* faded = e->fadeTarget();
        auto* effect = new QGraphicsOpacityEffect(faded);
        // Transparent from the start, so that a paint before the first animation step does not
        // flash the entry at full strength.
        effect->setOpacity(0);
        faded->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", e);
        anim->setDuration(ms);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        e->animation = anim;
        // A closing entry keeps its effect, because startClose fades out through it.
        QObject::connect(anim, &QAbstractAnimation::finished, e, [e, faded = QPointer<QWidget>(faded)] {
            // A finished fade leaves no effect behind: grabs and nested effects draw plainly.
            if (!e->closing && faded)
                faded->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // A click on the entry's mask closes it when its options let it.
    void closeOnMaskClick(EntryWidget* e) {
        // Holds the id and looks the entry up at the click, which also reads the options as they
        // are then.
        e->onMaskClick = [this, id = e->id] {
            auto* entry = find(id);
            if (entry && entry->options.clickMaskDismiss)
                startClose(entry);
        };
    }

    // Begins the close; remove completes it, at once when there is no animation time, otherwise
    // when the animation ends. The entry must not be closing yet: each caller checks, as a second
    // call would start the animation over.
    void startClose(EntryWidget* e) {
        e->closing = true;
        // An opening animation left running would work against the closing one on the same
        // property.
        if (e->animation)
            e->animation->stop();
        const int ms = OverlaySettings::current().animationMs;
        if (ms <= 0) {
            remove(e, true);
            return;
        }
        QPropertyAnimation* anim = nullptr;
        if (e->slides() && e->body) {
            anim = new QPropertyAnimation(e->body, "pos", e);
            // Starts from the present position, so a dialog closed while still sliding in turns
            // back without a jump.
            anim->setStartValue(e->body->pos());
            anim->setEndValue(e->slideStart());
        } else {
            QWidget* faded = e->fadeTarget();
            // A fade cut short has left its effect, and closing goes on from the opacity reached,
            // say 0.4; after a finished fade there is none, and a new one starts at 1.
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(faded->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(faded);
                effect->setOpacity(1);
                faded->setGraphicsEffect(effect);
            }
            anim = new QPropertyAnimation(effect, "opacity", e);
            anim->setStartValue(effect->opacity());
            anim->setEndValue(0.0);
        }
        anim->setDuration(ms);
        e->animation = anim;
        // The entry may be removed directly while the animation runs, so the end of it looks the
        // entry up again.
        const EntryId id = e->id;
        QObject::connect(anim, &QAbstractAnimation::finished, q, [this, id] {
            if (auto* entry = find(id))
                remove(entry, true);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Takes the entry off the overlay at once. `normal` is false for a dialog replaced by a
    // keep-single one or dropped with its page: its callbacks never run.
    void remove(EntryWidget* e, bool normal) {
        // Out of the list first, so that nothing triggered by the steps below finds this entry
        // again.
        std::erase(entries, e);
        e->closing = true;
        if (e->animation)
            e->animation->stop();
        // Asked before hide, which moves the focus away from a hidden widget.
        QWidget* focus = QApplication::focusWidget();
        const bool heldKeyboard = focus && (focus == e || e->isAncestorOf(focus));
        e->hide();
        // Moved into locals, so the loops below do not depend on the entry while callbacks open or
        // close others.
        auto callbacks = std::move(e->callbacks);
        auto waiters = std::move(e->waiters);
        const EntryId id = e->id;
        // Later: the click that closed it may still be on the stack inside its body.
        e->deleteLater();
        // Before the callbacks: one that moves the keyboard elsewhere has the last word.
        QWidget* back = e->focusBefore;
        // When the old place is gone, hidden or disabled, the new top entry takes the keyboard; it
        // also does so when the host has no focus widget inside it.
        if (heldKeyboard && back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else if (!entries.empty() &&
                 (heldKeyboard || q->focusWidget() == nullptr || !q->isAncestorOf(q->focusWidget())))
            entries.back()->setFocus(Qt::OtherFocusReason);
        // The order is the signal, the callbacks of a normal close, then the waiters in either
        // case, so a closeThen callback has run before an awaited close resumes.
        Q_EMIT q->entryRemoved(id);
        if (normal)
            for (auto& cb : callbacks)
                if (cb)
                    cb();
        for (auto& w : waiters)
            if (w)
                w();
    }

    // The entry that `close()` without a tag acts on.
    EntryWidget* topClosable() const {
        // Closing and permanent entries are passed over, so the next one below them is taken.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!(*it)->closing && !(*it)->options.permanent)
                return *it;
        return nullptr;
    }
};

OverlayHost::OverlayHost(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>()) {
    d->q = this;
    d->toasts = new ToastQueue(this);
    d->toastView = new ToastView(this);
    // The queue decides when a toast starts, leaves and ends; the view draws it, and these
    // connections join the two.
    connect(d->toasts, &ToastQueue::toastStarted, this, [this](const QString& msg, int fadeMs) {
        d->toastView->present(msg, fadeMs);
        Q_EMIT toastShown(msg);
    });
    connect(d->toasts, &ToastQueue::toastLeaving, this,
            [this](const QString&, int fadeMs) { d->toastView->leave(fadeMs); });
    connect(d->toasts, &ToastQueue::toastFinished, this, [this](const QString& msg) {
        d->toastView->finish();
        Q_EMIT toastGone(msg);
    });
}

OverlayHost::~OverlayHost() {
    // Another host may have become the presenter meanwhile, and its registration must stay.
    if (HUDUtil::presenter() == this)
        HUDUtil::setPresenter(nullptr);
}

OverlayHost* OverlayHost::holding(const QWidget* inside) {
    // Starts at the parent, so a host passed in yields the host around it and not itself.
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* host = qobject_cast<OverlayHost*>(w))
            return host;
    return nullptr;
}

void OverlayHost::setContent(QWidget* content) {
    if (d->content == content)
        return;
    // The host owns its content, so the old widget is destroyed here.
    delete d->content;
    d->content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    // Entries and the toast view are siblings of the content and may already be there, so it goes
    // beneath them.
    content->lower();
}

QWidget* OverlayHost::content() const {
    return d->content;
}

OverlayHost::EntryId OverlayHost::showDialog(QWidget* content, const DialogOptions& options) {
    if (!content)
        return 0;
    if (options.keepSingle) {
        // Walks a copy, because remove erases from the list.
        for (auto* e : std::vector<EntryWidget*>(d->entries)) {
            // Both dialogs must be keep-single and carry the same tag. The old one goes without
            // animation or callbacks, but its waiters still run.
            if (e->kind == EntryKind::dialog && e->options.keepSingle && !e->closing &&
                e->options.tag == options.tag)
                d->remove(e, false);
        }
    }
    auto* e = d->add(content, EntryKind::dialog, options);
    // Tied to no route, so removing a page leaves it open.
    if (options.useSystem)
        e->routeId = 0;
    d->closeOnMaskClick(e);
    d->present(e);
    return e->id;
}

// Centres the pop-up below the target and keeps it within the window's width. With anchor x 700, a
// target 100 wide, a pop-up of 200 and a window of 800, the centre is 750, x becomes 650 and is
// pulled back to 600. The left edge is checked last, so a pop-up wider than the window starts at
// 0.
QPoint OverlayHost::attachedPosition(const QRect& target, QPoint anchor, QSize popup, int windowWidth) {
    const int centreX = anchor.x() + target.width() / 2;
    int x = centreX - popup.width() / 2;
    if (x + popup.width() > windowWidth)
        x = windowWidth - popup.width();
    if (x < 0)
        x = 0;
    return {x, anchor.y() + target.height()};
}

OverlayHost::EntryId OverlayHost::showAttached(QWidget* content, QWidget* target, TargetBuilder targetBuilder,
                                               const AttachOptions& options) {
    if (!content)
        return 0;
    // Without a target this stays an empty rectangle at 0, 0, and a targetBuilder alone decides
    // the place.
    QRect targetRect;
    if (target)
        targetRect = QRect(mapFromGlobal(target->mapToGlobal(QPoint(0, 0))), target->size());
    const QPoint anchor =
        targetBuilder ? targetBuilder(targetRect.topLeft(), targetRect.size()) : targetRect.topLeft();
    DialogOptions dialogOptions;
    dialogOptions.maskColor = Qt::transparent;
    dialogOptions.clickMaskDismiss = options.clickMaskDismiss;
    dialogOptions.backDismiss = options.backDismiss;
    dialogOptions.tag = options.tag;
    dialogOptions.animation = OverlayAnimation::fade;
    auto* e = d->add(content, EntryKind::attached, dialogOptions);
    // Measured after add has reparented the body, so the hint reflects the font it inherits here.
    const QSize size = preferredSize(content);
    e->attachedPos = attachedPosition(targetRect, anchor, size, width());
    d->closeOnMaskClick(e);
    d->present(e);
    return e->id;
}

// Closes an entry and calls back when it has gone. An unknown id calls back at once; an entry
// already closing takes one more waiter and is not closed twice.
void OverlayHost::closeEntry(EntryId id, std::function<void()> onClosed) {
    auto* e = d->find(id);
    if (!e) {
        if (onClosed)
            onClosed();
        return;
    }
    // Stored before startClose, which runs the waiters before it returns when there is no
    // animation time.
    if (onClosed)
        e->waiters.push_back(std::move(onClosed));
    if (!e->closing)
        d->startClose(e);
}

// Closes the top entry that qualifies and resumes once it has left. A tag can also close a
// permanent entry; without one, permanent entries are skipped.
QCoro::Task<> OverlayHost::close(QString tag) {
    EntryWidget* e = nullptr;
    if (tag.isEmpty()) {
        e = d->topClosable();
    } else {
        for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it)
            if ((*it)->options.tag == tag && !(*it)->closing) {
                e = *it;
                break;
            }
    }
    if (!e)
        co_return;
    const EntryId id = e->id;
    QPointer<OverlayHost> self(this);
    // A named awaiter: g++ 12 mishandles lambdas inside a temporary of a co_await expression.
    CallbackAwaiter awaiter;
    awaiter.start = [self, id](std::function<void()> done) {
        // With the host gone there is nothing to wait for, and without this call the coroutine
        // would stay suspended.
        if (!self) {
            done();
            return;
        }
        self->closeEntry(id, std::move(done));
    };
    co_await awaiter;
}

// Closes the entry around the given widget and runs the callback after it has left. A call for an
// entry already closing does nothing, so a double click on a button acts once. If a route removal
// takes the entry during the animation, the callback is dropped.
void OverlayHost::closeThen(QWidget* inside, std::function<void()> callback) {
    auto* e = d->find(entryOf(inside));
    if (!e || e->closing)
        return;
    if (callback)
        e->callbacks.push_back(std::move(callback));
    d->startClose(e);
}

// Returns whether an entry took the key; false leaves the caller free to use it otherwise.
bool OverlayHost::back() {
    for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it) {
        EntryWidget* e = *it;
        if (e->closing || e->options.permanent)
            continue;
        // A loading layer takes the key without closing, and so blocks it for the dialogs below.
        if (e->kind != EntryKind::loading && e->options.backDismiss)
            d->startClose(e);
        // The top-most entry takes the key whether or not it lets itself be closed by it.
        return true;
    }
    return false;
}

// Applies to entries added from now on; those already open keep the route they have.
void OverlayHost::setCurrentRoute(int routeId) {
    d->currentRoute = routeId;
}

void OverlayHost::removeRoute(int routeId) {
    for (auto* e : std::vector<EntryWidget*>(d->entries)) {
        if (e->options.permanent)
            continue;
        // The loading layer goes with whichever route is removed. Entries with route 0 belong to
        // none, so an id of 0 must not match them.
        if (e->kind == EntryKind::loading || (e->routeId == routeId && routeId != 0))
            d->remove(e, false);
    }
}

bool OverlayHost::isOpen(EntryId id) const {
    auto* e = d->find(id);
    return e && !e->closing;
}

// Climbs the parents until one is an entry; a null widget or one outside the entries gives 0.
OverlayHost::EntryId OverlayHost::entryOf(const QWidget* inside) const {
    for (const QWidget* w = inside; w; w = w->parentWidget())
        for (auto* e : d->entries)
            if (e == w)
                return e->id;
    return 0;
}

int OverlayHost::dialogCount() const {
    // Attached pop-ups count as dialogs here.
    return int(std::count_if(d->entries.begin(), d->entries.end(),
                             [](EntryWidget* e) { return !e->closing && e->kind != EntryKind::loading; }));
}

QWidget* OverlayHost::topDialogContent() const {
    for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it)
        if (!(*it)->closing && (*it)->kind != EntryKind::loading)
            return (*it)->body;
    return nullptr;
}

bool OverlayHost::isLoadingVisible() const {
    return d->loading() != nullptr;
}

QString OverlayHost::loadingText() const {
    auto* e = d->loading();
    auto* view = e ? qobject_cast<LoadingView*>(e->body) : nullptr;
    return view ? view->text() : QString();
}

QString OverlayHost::visibleToast() const {
    return d->toastView->isVisible() ? d->toastView->text() : QString();
}

QStringList OverlayHost::pendingToasts() const {
    return d->toasts->pending();
}

void OverlayHost::showToast(const QString& msg) {
    enqueueToast(msg, false);
}

void OverlayHost::showServerToast(const QString& msg) {
    enqueueToast(msg, true);
}

// A toast that meets an open loading layer closes it first and joins the queue once the layer has
// gone.
void OverlayHost::enqueueToast(const QString& msg, bool fromServer) {
    const auto from = fromServer ? ToastQueue::Origin::server : ToastQueue::Origin::author;
    if (auto* e = d->loading()) {
        // The callback may run as late as the end of the close animation, when the host need not
        // exist any more.
        QPointer<OverlayHost> self(this);
        closeEntry(e->id, [self, msg, from] {
            if (self)
                self->d->toasts->enqueue(msg, from);
        });
        return;
    }
    d->toasts->enqueue(msg, from);
}

// While a loading layer is open, another call only changes its text and lays it out again, as the
// new text may need a wider card. One that is already closing does not count, and a new layer is
// made.
void OverlayHost::showLoading(const QString& msg) {
    if (auto* e = d->loading()) {
        if (auto* view = qobject_cast<LoadingView*>(e->body)) {
            view->setText(msg);
            e->layoutBody();
        }
        return;
    }
    DialogOptions options;
    options.maskColor = OverlaySettings::current().loadingMaskColor;
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    d->present(d->add(new LoadingView(msg), EntryKind::loading, options));
}

// Does nothing without an open loading layer; one that is already closing is left to finish.
void OverlayHost::dismiss() {
    if (auto* e = d->loading())
        d->startClose(e);
}

void OverlayHost::resizeEvent(QResizeEvent*) {
    if (d->content)
        d->content->setGeometry(rect());
    // Resizing an entry makes it lay out its own body again.
    for (auto* e : d->entries)
        e->setGeometry(rect());
    d->toastView->reposition();
}

void OverlayHost::keyPressEvent(QKeyEvent* event) {
    // An entry handles no keys itself, so Qt passes them up to the host. Escape that no entry
    // takes goes on to the base class.
    if (event->key() == Qt::Key_Escape && back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
