// The login browser: the QQ and WeChat login window in a process of its own, so that the studio
// neither loads Qt WebEngine nor brings up OpenGL for it. The studio starts it, writes its orders
// on standard input and reads its reports on standard output (see BrowserChannel). The end of
// the input means the studio has gone or given up: the window closes and the process ends.
#include "platform/browser_channel.h"
#include "widget/web_view/web_view_window.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class LoginBrowser {
public:
    explicit LoginBrowser(int channel)
        : channel_(channel)
        , input_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&input_, &QSocketNotifier::activated, &input_, [this] { readInput(); });
    }

private:
    void readInput() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            input_.setEnabled(false);
            end();
            return;
        }
        reader_.append(QByteArray(chunk, qsizetype(n)));
        if (reader_.overflowed()) {
            std::fprintf(stderr, "login browser: unreadable orders, ending\n");
            end();
            return;
        }
        while (const auto line = reader_.next()) {
            if (const auto message = BrowserChannel::parse(*line))
                handle(*message);
            else
                std::fprintf(stderr, "login browser: ignored an unreadable order\n");
        }
    }

    void handle(const BrowserChannel::Message& message) {
        using Type = BrowserChannel::Message::Type;
        switch (message.type) {
        case Type::open:
            if (!window_)
                open(message.options);
            break;
        case Type::load:
            if (window_)
                window_->load(message.url);
            break;
        case Type::close:
            end();
            break;
        default:
            break;
        }
    }

    void open(const BrowserWindowOptions& options) {
        window_ = std::make_unique<WebViewWindow>(options);
        QObject::connect(window_.get(), &BrowserWindow::urlLoaded, window_.get(),
                         [this](const QUrl& url) { report(BrowserChannel::navigatedLine(url)); });
        QObject::connect(window_.get(), &BrowserWindow::closed, window_.get(), [this] {
            if (!ending_)
                report(BrowserChannel::closedLine());
            QCoreApplication::exit(0);
        });
        report(BrowserChannel::openedLine());
    }

    // Closing on the studio's order (or for want of one) is not the user's doing: nothing to report.
    void end() {
        ending_ = true;
        if (window_ && !window_->isClosed())
            window_->close();
        else
            QCoreApplication::exit(0);
    }

    void report(const QByteArray& line) {
        qsizetype written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(channel_, line.constData() + written, size_t(line.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Nobody listens any more.
                ending_ = true;
                QCoreApplication::exit(1);
                return;
            }
            written += n;
        }
    }

    int channel_;
    QSocketNotifier input_;
    BrowserChannel::LineReader reader_;
    std::unique_ptr<WebViewWindow> window_;
    bool ending_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    // The channel gets a descriptor of its own; whatever the engine or a library prints on standard
    // output goes to standard error instead of into the reports.
    const int channel = ::dup(STDOUT_FILENO);
    if (channel < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    // A studio that has gone shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt WebEngine needs the widgets' OpenGL contexts shared; this is the only process that pays for it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    LoginBrowser browser(channel);
    return app.exec();
}
