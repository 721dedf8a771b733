#include "journeys/studio_driver.h"

#include "app/app_window.h"
#include "app/my_app.h"
#include "widget/overlay/overlay_host.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUuid>
#include <QWindow>

#include <sched.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace journeys {

QWidget* window() {
    return AppWindow::instance();
}

OverlayHost* overlay() {
    AppWindow* w = AppWindow::instance();
    auto* app = w ? qobject_cast<MyApp*>(w->root()) : nullptr;
    return app ? app->overlay() : nullptr;
}

namespace {
// What takes the clicks of a control: the control itself, or for a named stand-in that lets
// clicks through (a painted list's row), the widget under it.
QWidget* clickSurface(QWidget* w) {
    QWidget* surface = w;
    while (surface->parentWidget() && surface->testAttribute(Qt::WA_TransparentForMouseEvents))
        surface = surface->parentWidget();
    return surface;
}

// Where the author aims at a control: the centre of the part of it in view (a long text field in
// a scroll area reaches far beyond the window).
QPoint aim(QWidget* w) {
    // With its children's parts: a child that paints itself whole (a text field's viewport on a
    // plain page) is left out of the parent's own visible region.
    QRegion region = w->visibleRegion();
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            region += child->visibleRegion().translated(child->pos());
    const QRect shown = region.boundingRect();
    return w->mapTo(w->window(), shown.isEmpty() ? w->rect().center() : shown.center());
}

bool coversItself(QWidget* w) {
    QWidget* top = w->window();
    const QPoint centre = aim(w);
    QWidget* at = top->childAt(centre);
    // The widget there is the control or a part of it (a wrapper's content is transparent for
    // clicks, a text field has its viewport).
    QWidget* surface = clickSurface(w);
    return at == surface || (at && surface->isAncestorOf(at));
}

bool isShown(QWidget* w) {
    return w->isVisible() && w->window()->isVisible() && w->isEnabled() && !w->size().isEmpty();
}
} // namespace

// Something an author can click or type into, not a line of text: a field, a button, a
// wrapper that takes taps, or a stand-in over a painted row.
bool isControl(QWidget* w) {
    QWidget* surface = clickSurface(w);
    // A part that lets clicks through is a control only as the named stand-in of an unnamed
    // surface (a painted row); an icon inside a named button is just its picture, and a line of
    // text over a panel (its title) is read, not clicked.
    if (surface != w)
        return !qobject_cast<QLabel*>(w) && !w->inherits("ThemedLabel") &&
               (surface->accessibleName().isEmpty() || surface->accessibleName() == w->accessibleName());
    // A widget that shows the hand when the pointer is over it takes clicks too (a floating bubble).
    return (surface->focusPolicy() & Qt::ClickFocus) || surface->inherits("MouseHover") ||
           surface->inherits("QAbstractButton") ||
           (surface->testAttribute(Qt::WA_SetCursor) && surface->cursor().shape() == Qt::PointingHandCursor);
}

QList<QWidget*> reachable(const QString& accessibleName, QWidget* within) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->accessibleName() == accessibleName && (!within || within->isAncestorOf(w)) && isShown(w) &&
            isControl(w) && coversItself(w))
            found << w;
    }
    // A named control may hold a part with the same name (a row and its title line): the author
    // clicks the control. (QWidget::isAncestorOf counts a widget as its own ancestor.)
    found.removeIf([&found](QWidget* w) {
        return std::any_of(found.cbegin(), found.cend(),
                           [w](QWidget* other) { return other != w && other->isAncestorOf(w); });
    });
    return found;
}

QWidget* control(const QString& accessibleName, QWidget* within, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QList<QWidget*> found;
    do {
        found = reachable(accessibleName, within);
        if (found.size() == 1)
            return found.front();
        QTest::qWait(20);
    } while (timer.elapsed() < timeoutMs);
    QTest::qFail(
        qPrintable(QStringLiteral("no single reachable control named \"%1\" (%2 found); on screen:\n%3")
                       .arg(accessibleName)
                       .arg(found.size())
                       .arg(describeScreen())),
        __FILE__, __LINE__);
    return nullptr;
}

QWidget* named(const QString& accessibleName, int timeoutMs) {
    QWidget* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            // The outermost of the widgets with the name: a card rather than its caption.
            for (QWidget* w : QApplication::allWidgets())
                if (w->accessibleName() == accessibleName && isShown(w) && coversItself(w) &&
                    (!found || w->isAncestorOf(found)))
                    found = w;
            return found != nullptr;
        },
        timeoutMs);
    if (!shown)
        QTest::qFail(qPrintable(QStringLiteral("nothing named \"%1\" shows").arg(accessibleName)), __FILE__,
                     __LINE__);
    return found;
}

bool hasControl(const QString& accessibleName) {
    return !reachable(accessibleName).isEmpty();
}

bool clickWidget(QWidget* widget, Qt::MouseButton button) {
    if (!isShown(widget) || !coversItself(widget)) {
        QTest::qFail(
            qPrintable(QStringLiteral("a click on a %1 \"%2\" the author cannot reach; on screen:\n%3")
                           .arg(QString::fromLatin1(widget->metaObject()->className()),
                                widget->accessibleName(), describeScreen())),
            __FILE__, __LINE__);
        return false;
    }
    // The press goes where a pointer at the control's centre would land: the deepest widget there
    // that takes clicks (a text field's viewport, a wrapper rather than its content).
    QWidget* top = widget->window();
    const QPoint centre = aim(widget);
    QWidget* target = top->childAt(centre);
    QWidget* surface = clickSurface(widget);
    if (!target || !(target == surface || surface->isAncestorOf(target)))
        target = surface;
    const QPoint at = target->mapFrom(top, centre);
    // Moving the pointer runs the event loop: a view that rebuilds itself then (a shelf after a
    // sync) may take the control away under the pointer, as it would from the author.
    const QPointer<QWidget> alive(target);
    QTest::mouseMove(target, at);
    if (alive)
        QTest::mousePress(target, button, Qt::NoModifier, at);
    if (alive)
        QTest::mouseRelease(target, button, Qt::NoModifier, at);
    return bool(alive);
}

bool click(const QString& accessibleName, Qt::MouseButton button, QWidget* within) {
    // The author clicks again when the control was replaced under the pointer.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QWidget* w = control(accessibleName, within);
        if (!w)
            return false;
        if (clickWidget(w, button))
            return true;
    }
    QTest::qFail(qPrintable(QStringLiteral("\"%1\" went away under every click").arg(accessibleName)),
                 __FILE__, __LINE__);
    return false;
}

namespace {
// A key as the keyboard gives it: to the window that has the focus, which hands it to its focus
// widget (and on the way to everything that listens to the program's keys).
void press(Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers) {
    if (QWindow* window = QGuiApplication::focusWindow()) {
        QTest::sendKeyEvent(QTest::Press, window, k, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, window, k, text, modifiers);
    } else if (QWidget* focus = QApplication::focusWidget()) {
        QTest::sendKeyEvent(QTest::Press, focus, k, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, focus, k, text, modifiers);
    }
}
} // namespace

void type(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            const char ascii = c.toLatin1();
            // QTest's own table of Latin-1 keys, as keyClick(char) uses it.
            Qt::Key k = Qt::Key(QChar(ascii).toUpper().unicode());
            if (ascii == '\n' || ascii == '\r')
                k = Qt::Key_Return;
            press(k, ascii == '\n' ? QString() : QString(c),
                  QChar(ascii).isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
            continue;
        }
        // A key the keyboard map has no Qt key for (a CJK layout, a compose key) still carries its
        // text, as the platform hands it over.
        press(Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    press(k, {}, modifiers);
}

void commitInputMethod(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // First the preedit the candidate window shows, then the commit.
    QInputMethodEvent preedit(QStringLiteral("pinyin"), {});
    QApplication::sendEvent(focus, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(focus, &commit);
}

bool fill(const QString& accessibleName, const QString& text, QWidget* within) {
    QWidget* w = control(accessibleName, within);
    if (!w || !clickWidget(w))
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    type(text);
    return true;
}

QStringList visibleTexts() {
    QStringList texts;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible() || !w->window()->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            texts << button->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            texts << line->text();
        else if (auto* edit = qobject_cast<QTextEdit*>(w))
            texts << edit->toPlainText();
        if (!w->accessibleName().isEmpty())
            texts << w->accessibleName();
        if (!w->accessibleDescription().isEmpty())
            texts << w->accessibleDescription();
    }
    return texts;
}

bool screenShows(const QString& text) {
    for (const QString& t : visibleTexts())
        if (t.contains(text))
            return true;
    return false;
}

QString describeScreen() {
    QStringList lines;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!isShown(w))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            text = line->text();
        if (w->accessibleName().isEmpty() && text.isEmpty())
            continue;
        const QRect g(w->mapTo(w->window(), QPoint()), w->size());
        lines << QStringLiteral("  %1 name=\"%2\" text=\"%3\" at %4,%5 %6x%7%8")
                     .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName(),
                          text.left(40))
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(coversItself(w) ? QString() : QStringLiteral(" (covered)"));
    }
    lines.sort();
    if (OverlayHost* host = overlay(); host && !host->visibleToast().isEmpty())
        lines << QStringLiteral("  toast: ") + host->visibleToast();
    if (QWidget* focus = QApplication::focusWidget())
        lines << QStringLiteral("  focus: %1 name=\"%2\"")
                     .arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName());
    else
        lines << QStringLiteral("  focus: none (active window: %1)")
                     .arg(QApplication::activeWindow() ? QStringLiteral("yes") : QStringLiteral("none"));
    return lines.join(QLatin1Char('\n'));
}

void answerNextFileDialog(const QString& path) {
    // The dialog runs its own event loop inside the click that opened it: the answer waits on a
    // timer of the application, not in the journey's code.
    auto* poll = new QTimer(qApp);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = visible<QFileDialog>();
        if (!dialog || !dialog->isActiveWindow())
            return;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field || !field->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        type(path);
        QTest::keyClick(field, Qt::Key_Return);
    });
    poll->start();
}

namespace {
// A surface that holds named controls (a list of named rows, a dialog's backdrop, a grid with
// named stand-ins over its painted cells) is what holds them, not a control of its own.
bool holdsNamedControls(QWidget* w) {
    // A view that scrolls (with the viewport that takes its clicks) is read through what it
    // shows, unless the author writes into it.
    auto* view = qobject_cast<QAbstractScrollArea*>(w);
    if (auto* holder = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        holder && holder->viewport() == w)
        view = holder;
    if (view) {
        auto* text = qobject_cast<QTextEdit*>(view);
        auto* plain = qobject_cast<QPlainTextEdit*>(view);
        if (!(text && !text->isReadOnly()) && !(plain && !plain->isReadOnly()))
            return true;
    }
    const auto parts = w->findChildren<QWidget*>();
    return std::any_of(parts.cbegin(), parts.cend(), [](QWidget* part) {
        return !part->accessibleName().isEmpty() && isShown(part) && isControl(part);
    });
}
} // namespace

QStringList unnamedControls() {
    QStringList found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->accessibleName().isEmpty() || !isShown(w) || clickSurface(w) != w || !isControl(w) ||
            !coversItself(w) || holdsNamedControls(w))
            continue;
        // What the author would see there: the nearest words above it in the widget tree.
        QString near;
        for (QWidget* up = w->parentWidget(); up && near.isEmpty(); up = up->parentWidget()) {
            if (!up->accessibleName().isEmpty())
                near = up->accessibleName();
            for (QLabel* label : up->findChildren<QLabel*>())
                if (near.isEmpty() && label->isVisible() && !label->text().isEmpty())
                    near = label->text().left(30);
        }
        const QRect g(w->mapTo(w->window(), QPoint()), w->size());
        QStringList within;
        for (QWidget* up = w->parentWidget(); up && within.size() < 3; up = up->parentWidget())
            within << QString::fromLatin1(up->metaObject()->className());
        found << QStringLiteral("%1 (in %2) at %3,%4 %5x%6 near \"%7\"")
                     .arg(QString::fromLatin1(w->metaObject()->className()), within.join(u'/'))
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(near);
    }
    return found;
}

QStringList spokenItems(const QString& listName) {
    QStringList items;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->accessibleName() != listName || !isShown(w))
            continue;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w);
        if (!list)
            continue;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            if (item && !item->state().invisible)
                items << item->text(QAccessible::Name);
        }
    }
    return items;
}

QString drawnText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return label->text();
        // A label draws its text from the left of its contents and clips what does not fit.
        const int room = label->contentsRect().width() - 2 * label->margin();
        return label->fontMetrics().elidedText(label->text(), Qt::ElideRight, std::max(0, room));
    }
    // A painted line (its name is its text) cuts what its width cannot hold.
    const QString text = widget->accessibleName();
    if (widget->sizeHint().width() <= widget->width())
        return text;
    return widget->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, widget->width()));
}

QImage grabbed(QWidget* widget) {
    const QRect area(widget->mapTo(widget->window(), QPoint()), widget->size());
    const QImage image = widget->window()->grab(area).toImage();
    // QUILL_GRAB_DIR keeps the pictures, to be looked at.
    if (const QString dir = qEnvironmentVariable("QUILL_GRAB_DIR"); !dir.isEmpty()) {
        static int shot = 0;
        image.save(QStringLiteral("%1/journey-%2-%3.png")
                       .arg(dir)
                       .arg(QCoreApplication::applicationPid())
                       .arg(++shot));
    }
    return image;
}

int pixelsNear(const QImage& image, QRgb colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(c) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(c) - qBlue(colour)) <= tolerance)
                ++count;
        }
    return count;
}

namespace {
// Notes what shows on the overlay: a toast through the host's own signal (the toast is painted
// and has no widget of its text), a dialog or pop-up by the entry it opens, the loading layer.
class ToldWatch : public QObject {
public:
    Told told;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // A host is listened to from its first child on: a toast asked for while the window is
        // still being built (a database answer that is already there) comes before any Show.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Show) {
            if (auto* host = qobject_cast<OverlayHost*>(object); host && !hosts_.contains(host)) {
                hosts_ << host;
                connect(host, &OverlayHost::toastShown, this,
                        [this](const QString& msg) { told.toasts << msg; });
            }
        }
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(object);
        if (w->inherits("LoadingView")) {
            told.dialogs << QStringLiteral("loading");
            return false;
        }
        OverlayHost* host = overlay();
        const quint64 entry = host ? host->entryOf(w) : 0;
        if (entry == 0 || entries_.contains(entry))
            return false;
        entries_ << entry;
        // The entry as a whole (its outermost widget), named by its first line of words.
        QWidget* whole = w;
        while (whole->parentWidget() && host->entryOf(whole->parentWidget()) == entry)
            whole = whole->parentWidget();
        QString words;
        for (QWidget* part : whole->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(part);
            words = label ? label->text() : isControl(part) ? QString() : part->accessibleName();
            if (!words.isEmpty())
                break;
        }
        told.dialogs << (words.isEmpty() ? QString::fromLatin1(whole->metaObject()->className()) : words);
        return false;
    }

private:
    QList<QPointer<OverlayHost>> hosts_;
    QList<quint64> entries_;
};
ToldWatch* toldWatch = nullptr;

QString stepFile(const QString& folder, const QString& name) {
    return folder + QStringLiteral("/signal-") + name;
}

QString stepFolder() {
    const QString folder = qEnvironmentVariable("QUILL_JOURNEY_SIGNALS");
    return folder.isEmpty() ? qEnvironmentVariable("QUILL_JOURNEY_HOME") : folder;
}
} // namespace

namespace {
QString logLines;
// Where the lines go on: the program's own printer, and QTest's while a run's checks go on.
QtMessageHandler outer = nullptr;
QtMessageHandler printer = nullptr;

void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    logLines += message + QLatin1Char('\n');
    if (printer)
        printer(type, context, message);
}
} // namespace

void captureLog() {
    // Called again once QTest has put its own printer in place: the lines still reach that one.
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);
    if (previous != keepLine) {
        if (!outer)
            outer = previous;
        printer = previous;
    }
}

void releaseLog() {
    if (printer && printer != outer) {
        qInstallMessageHandler(printer);
        printer = outer;
    }
}

QString capturedLog() {
    return logLines;
}

void watchWhatTheAuthorIsTold() {
    if (toldWatch)
        return;
    toldWatch = new ToldWatch;
    toldWatch->setParent(qApp);
    qApp->installEventFilter(toldWatch);
}

Told takeTold() {
    return toldWatch ? std::exchange(toldWatch->told, {}) : Told{};
}

void markStepIn(const QString& folder, const QString& name) {
    QFile file(stepFile(folder, name));
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

void markStep(const QString& name) {
    markStepIn(stepFolder(), name);
}

bool awaitStep(const QString& name, int timeoutMs) {
    const QString file = stepFile(stepFolder(), name);
    const QString failed = stepFile(stepFolder(), failedStep);
    if (QTest::qWaitFor([&] { return QFile::exists(file) || QFile::exists(failed); }, timeoutMs) &&
        QFile::exists(file))
        return true;
    QTest::qFail(qPrintable(QFile::exists(failed)
                                ? QStringLiteral("the other run failed before \"%1\"").arg(name)
                                : QStringLiteral("no sign of \"%1\"").arg(name)),
                 __FILE__, __LINE__);
    return false;
}

bool awaitStepIn(const QString& folder, const QString& name, const QProcess& child, int timeoutMs) {
    const QString file = stepFile(folder, name);
    return QTest::qWaitFor([&] { return QFile::exists(file) || child.state() == QProcess::NotRunning; },
                           timeoutMs) &&
           QFile::exists(file);
}

namespace {
class StrayWindowWatch : public QObject {
public:
    QStringList seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(object);
        if (!w->isWindow() || w == window())
            return false;
        const Qt::WindowType type = w->windowType();
        // Menus, tips and the system's file dialogs are windows of their own on every desktop.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || w->inherits("QFileDialog"))
            return false;
        seen << QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
        return false;
    }
};
StrayWindowWatch* strayWatch = nullptr;
} // namespace

void watchStrayWindows() {
    if (strayWatch)
        return;
    strayWatch = new StrayWindowWatch;
    strayWatch->setParent(qApp);
    qApp->installEventFilter(strayWatch);
}

QStringList takeStrayWindows() {
    return strayWatch ? std::exchange(strayWatch->seen, {}) : QStringList();
}

// ---- parent side ----

QProcessEnvironment Home::env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    e.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    e.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/.cache"));
    e.insert(QStringLiteral("QUILL_JOURNEY_HOME"), root);
    // No keyring daemon answers in a sandbox; the token goes to the settings store.
    e.insert(QStringLiteral("QUILL_NO_KEYRING"), QStringLiteral("1"));
    e.remove(QStringLiteral("QUILL_API_BASE_URL"));
    e.remove(QStringLiteral("QUILL_SIGN_KEY"));
    e.remove(QStringLiteral("QUILL_SOCKET_URL"));
    // Qt's own file dialog, which the journeys can fill in, rather than a desktop's.
    e.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    // Offscreen on the screen of an author's laptop rather than the plugin's 800 by 600 (the caller
    // may ask for a real X server instead). The plugin reads the file's path as Latin-1: it is
    // named from the run's folder, which is the home's, so that a home under a path in Chinese works.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=screen.json"));
    return e;
}

QString Home::database(const QString& fileName) const {
    const QDir home(root + QStringLiteral("/home"));
    QStringList stack{home.path()};
    while (!stack.isEmpty()) {
        const QDir dir(stack.takeLast());
        if (dir.exists(fileName))
            return dir.filePath(fileName);
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            stack << dir.filePath(sub);
    }
    return {};
}

Home makeHome(const QString& name) {
    Home home;
    home.root = QDir::tempPath() + QStringLiteral("/journey-") + name + QLatin1Char('-') +
                QUuid::createUuid().toString(QUuid::Id128).left(8);
    for (const char* sub : {"home/.local/share", "home/.config", "home/.cache", "tmp"})
        QDir().mkpath(home.root + QLatin1Char('/') + QLatin1String(sub));
    QFile screen(home.file(QStringLiteral("screen.json")));
    if (screen.open(QIODevice::WriteOnly))
        screen.write(R"({"windowFrameMargins": false, "screens": [{"name": "journey", "x": 0, "y": 0,
            "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    return home;
}

std::unique_ptr<QProcess> launchStudio(const Home& home, const QString& phase,
                                       const QProcessEnvironment& extra) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment e = home.env();
    for (const QString& k : extra.keys())
        e.insert(k, extra.value(k));
    child->setProcessEnvironment(e);
    child->setWorkingDirectory(home.root);
    child->setProcessChannelMode(QProcess::MergedChannels);
    QProcess* p = child.get();
    QObject::connect(p, &QProcess::readyRead, p, [p] {
        const QByteArray out = p->readAll();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    });
    if (extra.contains(onOneProcessor))
        child->setChildProcessModifier([] {
            // In the child, before the studio starts: the first processor this one may use.
            cpu_set_t allowed;
            if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
                return;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    sched_setaffinity(0, sizeof one, &one);
                    return;
                }
        });
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--studio"), phase});
    child->waitForStarted();
    return child;
}

int finishStudio(QProcess& child) {
    // The parent keeps its event loop running: the fake server answers the studio from here.
    static_cast<void>(QTest::qWaitFor([&child] { return child.state() == QProcess::NotRunning; }, 240000));
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return -2;
    }
    const QByteArray rest = child.readAll();
    std::fwrite(rest.constData(), 1, size_t(rest.size()), stdout);
    std::fflush(stdout);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}

int runStudio(const Home& home, const QString& phase, const QProcessEnvironment& extra) {
    auto child = launchStudio(home, phase, extra);
    if (child->state() == QProcess::NotRunning)
        return -1;
    return finishStudio(*child);
}

namespace {
template <typename F>
auto withDatabase(const QString& file, F&& f) {
    const QString name = QStringLiteral("journey-") + QUuid::createUuid().toString();
    std::invoke_result_t<F, QSqlDatabase&> result{};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open())
            result = f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
} // namespace

QList<QVariantList> queryRows(const QString& databaseFile, const QString& sql) {
    return withDatabase(databaseFile, [&](QSqlDatabase& db) {
        QList<QVariantList> rows;
        QSqlQuery q(db);
        if (!q.exec(sql))
            return rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    });
}

QVariant queryOne(const QString& databaseFile, const QString& sql) {
    const auto rows = queryRows(databaseFile, sql);
    return rows.isEmpty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}

} // namespace journeys
