/*
 * Runs the login browser as a separate helper process and presents it as a BrowserWindow. Commands
 * go to the helper's standard input as lines, and its reports come back on standard output, where
 * they are parsed and turned into signals. The window ends by close(), by the helper's closed
 * message or by a failure; whichever comes first sets closed_, which makes the others do nothing.
 * All of these paths, and the destructor, hand the process to releaseProcess(). The factory checks
 * that the needed executables exist before it creates a window.
 */
#include "platform/process_browser_window.h"

#include "base/log_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ProcessBrowserWindow::ProcessBrowserWindow(const QString& program, const QStringList& arguments,
                                           const BrowserWindowOptions& options, Timing timing,
                                           QObject* parent)
    : BrowserWindow(parent)
    , timing_(timing) {
    process_ = new QProcess(this);
    // The helper's own complaints belong on the console; its standard output is the channel.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Should the studio die without closing it, the helper goes too (it also ends when its input
    // ends, but a hung engine would not read it).
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(process_, &QProcess::readyReadStandardOutput, this, &ProcessBrowserWindow::readChannel);
    // After a crash QProcess emits finished as well; by then fail() has released the process and
    // disconnected it, so the failure is reported once.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            fail(QStringLiteral("the login browser did not start: %1").arg(process_->errorString()));
        } else if (error == QProcess::Crashed) {
            readChannel(); // what it reported before it died still counts
            fail(QStringLiteral("the login browser crashed"));
        }
    });
    // Reached only while the window still counts as open, because releaseProcess() disconnects
    // this handler. Even exit code 0 is therefore a failure, unless the last output read here
    // contains the closed message.
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readChannel(); // a last report may have come with the end
        if (status == QProcess::CrashExit)
            fail(QStringLiteral("the login browser crashed"));
        else
            fail(QStringLiteral("the login browser ended (%1) with its window open").arg(exitCode));
    });
    startTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("the login browser did not open its window in time")); });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ProcessBrowserWindow::close);

    // The handlers are connected before the start, so that an immediate failure is noticed.
    process_->start(program, arguments);
    send(BrowserChannel::openLine(options));
    // A failure reported during start() has already set closed_, and the timeout must not be armed
    // after it.
    if (!closed_)
        startTimer_.start(timing_.startTimeoutMs);
}

ProcessBrowserWindow::~ProcessBrowserWindow() {
    // Destroying an open window ends the helper but emits no closed signal; after close() or a
    // failure this call finds no process and does nothing.
    releaseProcess(Release::tellToClose);
}

void ProcessBrowserWindow::load(const QUrl& url) {
    if (!closed_)
        send(BrowserChannel::loadLine(url));
}

void ProcessBrowserWindow::close() {
    if (closed_)
        return;
    // Set before the signal, so a slot that calls close() again returns at once and closed is
    // emitted only once.
    closed_ = true;
    startTimer_.stop();
    releaseProcess(Release::tellToClose);
    Q_EMIT closed();
}

void ProcessBrowserWindow::send(const QByteArray& line) {
    // Written in order; a helper that is still starting reads them once it runs.
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->write(line);
}

void ProcessBrowserWindow::readChannel() {
    if (!process_ || closed_)
        return;
    reader_.append(process_->readAllStandardOutput());
    // One read can bring several lines. The condition is tested again each time because handling a
    // message may close the window, and the lines after that are dropped.
    while (!closed_) {
        const auto line = reader_.next();
        if (!line)
            break;
        if (const auto message = BrowserChannel::parse(*line))
            handle(*message);
        else
            LogUtil::w(QStringLiteral("登录浏览器: 无法识别的输出已忽略 (%1 字节)").arg(line->size()));
    }
    if (!closed_ && reader_.overflowed())
        fail(QStringLiteral("the login browser wrote a line without end"));
}

void ProcessBrowserWindow::handle(const BrowserChannel::Message& message) {
    using Type = BrowserChannel::Message::Type;
    switch (message.type) {
    case Type::opened:
        opened_ = true;
        startTimer_.stop();
        break;
    case Type::navigated:
        // A navigation also proves that the window is open, so the start timeout ends even if no
        // opened message came before.
        opened_ = true;
        startTimer_.stop();
        Q_EMIT urlLoaded(message.url);
        break;
    case Type::closed:
        // The user closed the window; the helper ends by itself.
        closed_ = true;
        startTimer_.stop();
        releaseProcess(Release::endsByItself);
        Q_EMIT closed();
        break;
    default:
        break; // the studio's own messages have no meaning coming back
    }
}

// The state changes at once, but the signals wait for the event loop, failed before closed. If the
// window is destroyed before then, neither is sent, since the timer is bound to it.
void ProcessBrowserWindow::fail(const QString& reason) {
    if (closed_)
        return;
    LogUtil::w(QStringLiteral("登录浏览器失败: ") + reason);
    closed_ = true;
    startTimer_.stop();
    releaseProcess(Release::kill);
    // Never from inside the constructor or a caller's call: whoever made the window hears it.
    QTimer::singleShot(0, this, [this] {
        Q_EMIT failed();
        Q_EMIT closed();
    });
}

void ProcessBrowserWindow::releaseProcess(Release how) {
    QProcess* process = process_;
    // Cleared first, so a repeated release finds nothing and send() writes no more to this
    // process.
    process_ = nullptr;
    if (!process)
        return;
    // From here on the helper's exit is expected and must not reach the failure handlers.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        // No finished signal will follow for a process that is not running, so it is deleted here;
        // deferred, because this may run inside one of its own signals.
        process->deleteLater();
        return;
    }
    if (how == Release::tellToClose)
        process->write(BrowserChannel::closeLine());
    // Closes the pipe after the pending data, including the close line, has been written.
    process->closeWriteChannel();
    // The process outlives this window; the application deletes (and so ends) what is left.
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The other two cases get closeGraceMs to exit. That timer belongs to the process, so it
    // lapses if the helper ends and is deleted earlier.
    if (how == Release::kill)
        process->kill(); // a failed helper has nothing left to finish
    else
        QTimer::singleShot(timing_.closeGraceMs, process, [process] { process->kill(); });
}

ProcessBrowserWindowFactory::ProcessBrowserWindowFactory(QString program, QStringList arguments,
                                                         QStringList requiredFiles)
    : program_(std::move(program))
    , arguments_(std::move(arguments))
    , requiredFiles_(std::move(requiredFiles)) {}

bool ProcessBrowserWindowFactory::isAvailable() const {
    if (!QFileInfo(program_).isExecutable())
        return false;
    for (const QString& file : requiredFiles_) {
        if (!QFileInfo(file).isExecutable())
            return false;
    }
    return true;
}

// The files are checked on every call, so the result can change during a run. The caller must
// handle nullptr, and the window is created without a parent, so nothing here deletes it.
BrowserWindow* ProcessBrowserWindowFactory::create(const BrowserWindowOptions& options) {
    if (!isAvailable()) {
        LogUtil::w(QStringLiteral("浏览器组件不可用"));
        return nullptr;
    }
    if (arguments_.contains(noSandboxSwitch))
        LogUtil::i(QStringLiteral("以 root 身份运行: 登录浏览器不使用沙箱启动 (%1)").arg(noSandboxSwitch));
    return new ProcessBrowserWindow(program_, arguments_, options, timing_);
}

QString ProcessBrowserWindowFactory::helperPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(helperName);
}

QString ProcessBrowserWindowFactory::engineProcessPath() {
    // Qt WebEngine's own variable for the location of its process takes precedence over the
    // directory of the Qt installation.
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!configured.isEmpty())
        return configured;
    return QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
        .filePath(QStringLiteral("QtWebEngineProcess"));
}

QStringList ProcessBrowserWindowFactory::helperArguments(uint euid) {
    // Chromium's sandbox does not work for root, so only effective user id 0 gets the marker and
    // the switch.
    if (euid != 0)
        return {};
    return {engineArgumentsMarker, noSandboxSwitch};
}

void ProcessBrowserWindowFactory::installDefault() {
    // Static because install() is given only a pointer. The paths and the user id are determined
    // on the first call, which needs an existing application object for the program's folder.
    static ProcessBrowserWindowFactory factory(helperPath(), helperArguments(::geteuid()),
                                               {engineProcessPath()});
    BrowserWindowFactory::install(&factory);
}
