#pragma once

#include "platform/browser_channel.h"
#include "platform/browser_window.h"

#include <QStringList>
#include <QTimer>

class QProcess;

// A login window shown by a helper process (the browser engine lives only there) and driven over
// its standard input and output (see BrowserChannel). The window counts as closed when the user
// closes it (the helper says so), when the program closes it, and when the helper fails: it does
// not start, crashes, exits without having said "closed", never reports its window open, or breaks
// the channel. A failure emits failed() before closed().
class ProcessBrowserWindow : public BrowserWindow {
    Q_OBJECT
public:
    struct Timing {
        int startTimeoutMs = 30'000; // until the helper reports its window open
        int closeGraceMs = 5'000;    // for a closed helper to end by itself before it is killed
    };

    ProcessBrowserWindow(const QString& program, const QStringList& arguments,
                         const BrowserWindowOptions& options, Timing timing, QObject* parent = nullptr);
    // An open window is closed without signals; the helper is told to close and ends.
    ~ProcessBrowserWindow() override;

    void load(const QUrl& url) override;
    void close() override;
    bool isClosed() const override { return closed_; }

private:
    void readChannel();
    void handle(const BrowserChannel::Message& message);
    void send(const QByteArray& line);
    void fail(const QString& reason);
    enum class Release { tellToClose, endsByItself, kill };
    // Stops listening to the helper and lets it end: it reads the end of its input, and is killed
    // when it has not ended after the grace period or when the application goes.
    void releaseProcess(Release how);

    QProcess* process_ = nullptr;
    BrowserChannel::LineReader reader_;
    QTimer startTimer_;
    Timing timing_;
    bool opened_ = false;
    bool closed_ = false;
};

// Makes ProcessBrowserWindows running `program`. The runtime counts as present when the program
// and every file the engine needs can be found; nothing is started to find out.
class ProcessBrowserWindowFactory : public BrowserWindowFactory {
public:
    explicit ProcessBrowserWindowFactory(QString program, QStringList arguments = {},
                                         QStringList requiredFiles = {});

    bool isAvailable() const override;
    BrowserWindow* create(const BrowserWindowOptions& options) override;

    void setTiming(ProcessBrowserWindow::Timing timing) { timing_ = timing; }

    // The login browser installed beside the studio's executable.
    static QString helperPath();
    // The helper process of Qt WebEngine, which the login browser needs in turn.
    static QString engineProcessPath();
    // The helper's arguments for a studio running with the effective user id `euid`. The browser
    // engine refuses to run as root inside its sandbox, so root starts it with the engine's own
    // switch to go without (the factory logs it at each start); everyone else keeps the sandbox.
    // Qt WebEngine hands the engine only the arguments that follow `engineArgumentsMarker`.
    static QStringList helperArguments(uint euid);
    static inline const QString engineArgumentsMarker = QStringLiteral("--webEngineArgs");
    static inline const QString noSandboxSwitch = QStringLiteral("--no-sandbox");
    // Installs the process-wide factory of the login browser (once).
    static void installDefault();

    static inline const QString helperName = QStringLiteral("quill_login_browser");

private:
    QString program_;
    QStringList arguments_;
    QStringList requiredFiles_;
    ProcessBrowserWindow::Timing timing_;
};
