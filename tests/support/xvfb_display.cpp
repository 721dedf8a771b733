/*
 * Starts Xvfb as a child process, reads its display number from a pipe and exports it for Qt and
 * the test's tools. startServer and stopServer share serverPid, while prepareX11 leaves in
 * `unavailable` either the reason for giving up or, on success, an empty string.
 */
#include "support/xvfb_display.h"

#include <QByteArray>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill_test {

namespace {
// Starts non-empty, so a program that never calls prepareX11 also skips its X tests.
QString unavailable = QStringLiteral("the private X server was not started");
pid_t serverPid = 0;

void stopServer() {
    if (serverPid <= 0)
        return;
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    // Makes a second call harmless: the pid has been reaped and the system may give it to another
    // process.
    serverPid = 0;
}

// Runs Xvfb with -displayfd and reads the display number it chose; "" when it did not come up
// within a few seconds.
QByteArray startServer() {
    int fds[2];
    // Close-on-exec keeps the read end out of Xvfb; the child lifts the flag from the write end
    // alone, which the server needs to report its number.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        // The server goes with the test, also when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::fcntl(fds[1], F_SETFD, 0);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    serverPid = pid;
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until its newline. The ten seconds limit
    // each wait, not the whole loop.
    while (!number.endsWith('\n') && ::poll(&p, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            number.append(buffer, n);
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty())
        stopServer();
    return number;
}
} // namespace

void prepareX11() {
    // Checked before the server starts, so that none is left running when nothing could type on
    // it.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        unavailable = QStringLiteral("xdotool is missing (package xdotool); the tests that type on a real X "
                                     "server are skipped");
        return;
    }
    const QByteArray number = startServer();
    if (number.isEmpty()) {
        unavailable = QStringLiteral("Xvfb could not be started (is the xvfb package installed?); "
                                     "the tests that need a real X server are skipped");
        return;
    }
    // Covers a normal exit; the child's death signal covers a crash, when exit handlers do not
    // run.
    std::atexit(stopServer);
    // A reply of "99\n" was trimmed to "99" and gives ":99" here.
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    unavailable.clear();
}

QString x11Unavailable() {
    return unavailable;
}

} // namespace quill_test
