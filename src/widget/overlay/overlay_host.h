#pragma once

#include "appearance/hud_util.h"

#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

enum class OverlayAnimation {
    standard, // centred entries fade, entries at an edge slide in from that edge
    fade,
};

// How a centred dialog sits on the overlay. The defaults are the overlay's own; every dialog of
// the program passes the black mask at 0.25 and the centre.
struct DialogOptions {
    QColor maskColor = QColor::fromRgba(0x40000000);
    // Qt::AlignCenter, an edge, or no alignment (0): the content keeps the geometry it was given.
    Qt::Alignment alignment = Qt::AlignCenter;
    bool clickMaskDismiss = true; // a click released on the mask, outside the content, closes it
    bool backDismiss = true;      // Esc closes it instead of reaching the page below
    bool keepSingle = false;      // at most one of this kind (the tag, or one shared kind)
    bool permanent = false;       // closed only with its tag; survives page changes
    bool usePenetrate = false;    // pointer events pass through the mask to the page
    bool useSystem = false;       // behaves like a page of its own: not bound to the page below
    // False for a dialog that opens by itself while the user may be typing: the keyboard stays with
    // the widget of the window that holds it, and the dialog takes it only when none does.
    bool takeFocus = true;
    QString tag;
    OverlayAnimation animation = OverlayAnimation::standard;
};

struct AttachOptions {
    bool clickMaskDismiss = true;
    bool backDismiss = true;
    QString tag;
};

// The layer above every page of the window: centred dialogs with their masks, pop-ups attached to
// an element, the loading layer and the toast queue. It wraps the routes (setContent) and presents
// HUDUtil's toasts and loading layer once it is installed as the presenter.
class OverlayHost : public QWidget, public HudPresenter {
    Q_OBJECT
public:
    using EntryId = quint64;
    // Gives the anchor of an attached pop-up from its target's corner and size.
    using TargetBuilder = std::function<QPoint(QPoint corner, QSize size)>;

    explicit OverlayHost(QWidget* parent = nullptr);
    ~OverlayHost() override;

    // The host whose overlay or routes hold `inside` (one of its ancestors); null for a widget
    // outside every window's host.
    static OverlayHost* holding(const QWidget* inside);

    // The routes under the overlay; owned by the host and kept at its full size.
    void setContent(QWidget* content);
    QWidget* content() const;

    // Shows `content` (taken over) as a centred dialog.
    EntryId showDialog(QWidget* content, const DialogOptions& options = {});
    // Shows `content` under `target` (bottom-centre), clamped to the window's width.
    EntryId showAttached(QWidget* content, QWidget* target = nullptr, TargetBuilder targetBuilder = {},
                         const AttachOptions& options = {});
    // Where an attached pop-up of `popup` size goes for the target rectangle and anchor.
    static QPoint attachedPosition(const QRect& target, QPoint anchor, QSize popup, int windowWidth);

    // Closes one entry with its animation; `onClosed` runs once it has left the overlay.
    void closeEntry(EntryId id, std::function<void()> onClosed = {});
    // Without a tag: the top-most dialog or pop-up, or the loading layer when that is on top.
    // With a tag: the dialog shown with that tag. Completes when it has gone.
    QCoro::Task<> close(QString tag = {});
    // The dialog convention: closes the dialog that holds `inside`, then calls `callback`. A
    // second call while that dialog is closing, or for a dialog that is gone, does nothing.
    void closeThen(QWidget* inside, std::function<void()> callback);
    // Esc: closes the top-most entry that allows it. Returns whether the key was used.
    bool back();

    // Page binding: the route on top now, and a route that has been popped, removed or replaced
    // (its dialogs and the loading layer close without callbacks).
    void setCurrentRoute(int routeId);
    void removeRoute(int routeId);

    bool isOpen(EntryId id) const;
    // The entry that holds the widget, 0 when none.
    EntryId entryOf(const QWidget* inside) const;
    // Open dialogs and pop-ups, not counting ones that are closing or the loading layer.
    int dialogCount() const;
    // The content of the top-most open dialog or pop-up.
    QWidget* topDialogContent() const;
    bool isLoadingVisible() const;
    QString loadingText() const;
    // The toast on screen ("" when none).
    QString visibleToast() const;
    // The toasts waiting their turn, next first.
    QStringList pendingToasts() const;

    void showToast(const QString& msg) override;
    void showServerToast(const QString& msg) override;
    void showLoading(const QString& msg) override;
    void dismiss() override;

Q_SIGNALS:
    void entryRemoved(EntryId id);
    void toastShown(const QString& msg);
    void toastGone(const QString& msg);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void enqueueToast(const QString& msg, bool fromServer);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Shows `dialog` (anything with show(OverlayHost&)) on the host that holds `inside`: the next dialog
// or menu that a dialog's own content opens goes on the window that content is on. Nothing
// outside a host.
template <typename Dialog>
quint64 showOnHostOf(const QWidget* inside, const Dialog& dialog) {
    OverlayHost* host = OverlayHost::holding(inside);
    return host ? quint64(dialog.show(*host)) : 0;
}
