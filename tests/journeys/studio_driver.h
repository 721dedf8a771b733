#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class OverlayHost;
class QProcess;

#include <QApplication>
#include <QVariant>

// Drives the studio the way an author does: controls are found by their accessible name, and
// clicks and keys go through QTest to the widget under the pointer. The studio itself is composed
// by the program's own start-up (`startStudio` with `AppStartupEnvironment`), in a child process
// of the journey program on a sandbox home, so every run starts from the files the previous run
// left and nothing of one run's process state reaches the next.
namespace journeys {

// ---- In the child: the studio and the author's hands ----

// The studio's window, once `main`'s start-up has shown it.
QWidget* window();
// The overlay of that window (its dialogs, pop-ups and toasts), as start-up composed it.
OverlayHost* overlay();

// Every control an author can reach now (inside `within` when given): shown, enabled, and not
// covered by another widget at its centre (a dialog's mask covers the page under it). Lines of
// text are no controls, so a dialog's title does not hide the button with the same words.
QList<QWidget*> reachable(const QString& accessibleName, QWidget* within = nullptr);
// How long a journey waits for the studio at most: whole studios run side by side on loaded
// machines, with sanitizers. Every wait ends at its event, so only a failing run waits this long.
constexpr int waitMs = 60000;

// Waits until exactly one reachable control has the name; null (and a failed check) if none.
QWidget* control(const QString& accessibleName, QWidget* within = nullptr, int timeoutMs = waitMs);
bool hasControl(const QString& accessibleName);
// Anything shown with the name (a card, a line of text), waited for; null if nothing shows.
QWidget* named(const QString& accessibleName, int timeoutMs = waitMs);
// Waits for the control and clicks its centre; false when it never appeared.
[[nodiscard]] bool click(const QString& accessibleName, Qt::MouseButton button = Qt::LeftButton,
                         QWidget* within = nullptr);
// Clicks the widget's centre; false when it went away under the pointer (a view rebuilt itself).
bool clickWidget(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// Keys into the focus widget.
void type(const QString& text);
void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// What an input method hands over when the author picks a candidate.
void commitInputMethod(const QString& text);
// Gives the field the focus with a click and replaces its text by typing.
[[nodiscard]] bool fill(const QString& accessibleName, const QString& text, QWidget* within = nullptr);

// Answers the next file dialog the studio opens (the system's open or save dialog) by typing
// `path` into its file name field and pressing Return, as the author would.
void answerNextFileDialog(const QString& path);

// Starts noting every window the studio shows besides its main window, menus and tips: such a
// window flashes on the desktop and takes the keyboard from the author.
void watchStrayWindows();
// What was noted so far (class names), emptied.
QStringList takeStrayWindows();

// The first visible widget of type T whose accessible name is `name` (any when empty).
template <typename T>
T* visible(const QString& name = {}) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* t = qobject_cast<T*>(w);
        if (t && t->isVisible() && (name.isEmpty() || t->accessibleName() == name))
            return t;
    }
    return nullptr;
}
// The controls in reach that carry no accessible name (class, geometry and the window's text
// nearby), for a check that every control an author clicks can be named by a screen reader. A
// surface that holds named controls (rows, a dialog, stand-ins over painted cells) is read
// through those.
QStringList unnamedControls();

// What a screen reader reads of a list shown under the name (a painted chat): the names of its
// items, in order, through the list's accessible interface.
QStringList spokenItems(const QString& listName);

// The text as the widget draws it at its present width: a line too long for it comes out cut with
// an ellipsis ("本章字…"), and that is what the author reads.
QString drawnText(QWidget* widget);

// The widget as drawn on the window (what covers it included), and the colours of a picture.
QImage grabbed(QWidget* widget);
// How many pixels of the picture are within `tolerance` (per channel) of the colour.
int pixelsNear(const QImage& image, QRgb colour, int tolerance = 24);

// What the studio tells the author: each toast, each dialog or pop-up of the overlay and the
// loading layer, as they show. Started once per run.
void watchWhatTheAuthorIsTold();
struct Told {
    QStringList toasts;
    // The words of each dialog (its first line of text) and "loading" for the loading layer.
    QStringList dialogs;
};
// What was told since the last call, emptied.
Told takeTold();

// The lines the studio logs from now on (its own log file takes none while QTest prints them).
// Called before start-up and again once QTest runs, so no line of the run is missed.
void captureLog();
QString capturedLog();
// Gives QTest's printer back before QTest ends (it hands the lines on to the program's again).
void releaseLog();

// Steps two processes of a journey wait for each other on: a file in the folder that
// QUILL_JOURNEY_SIGNALS names (the run's home when unset).
void markStep(const QString& name);
// The step a run marks when one of its checks failed: the other run's waits end at once.
inline const QString failedStep = QStringLiteral("failed");
[[nodiscard]] bool awaitStep(const QString& name, int timeoutMs = 120000);

// All visible text a user can read now (labels and custom-painted captions), for checks on what
// the screen says.
QStringList visibleTexts();
bool screenShows(const QString& text);
// A listing of every reachable control (class, accessible name, geometry), for a failed check.
QString describeScreen();

// ---- In the parent: homes, runs, the database ----

// A home of its own for one studio (HOME, TMPDIR, XDG folders), kept while the journey runs.
struct Home {
    QString root;
    QProcessEnvironment env() const;
    // The writing database file the studio left (offline: writer_database_0.db).
    QString database(const QString& fileName = QStringLiteral("writer_database_0.db")) const;
    // A file the journey and its studio runs share (the run log, a code, a signal).
    QString file(const QString& name) const { return root + QLatin1Char('/') + name; }
};
Home makeHome(const QString& name);

// Given in a run's environment, the studio runs as on a machine with one processor: bound to one
// of this process's processors, its thread pool has a single thread.
inline const QString onOneProcessor = QStringLiteral("QUILL_JOURNEY_ONE_PROCESSOR");

// Runs one phase of the journey program's studio side on `home` and waits for it; the phase's
// output goes to this log. Returns the exit code (0 when every check in the phase passed).
int runStudio(const Home& home, const QString& phase, const QProcessEnvironment& extra = {});
// Starts the run and returns at once (the journey kills it, or waits with finishStudio).
std::unique_ptr<QProcess> launchStudio(const Home& home, const QString& phase,
                                       const QProcessEnvironment& extra = {});
int finishStudio(QProcess& child);

// The parent's side of the steps above: raises one, or waits for one while the child runs.
void markStepIn(const QString& folder, const QString& name);
[[nodiscard]] bool awaitStepIn(const QString& folder, const QString& name, const QProcess& child,
                               int timeoutMs = 120000);

// Reads one value (first column of the first row) from a database file no studio has open.
QVariant queryOne(const QString& databaseFile, const QString& sql);
QList<QVariantList> queryRows(const QString& databaseFile, const QString& sql);

} // namespace journeys
