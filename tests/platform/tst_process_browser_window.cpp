/*
 * Runs ProcessBrowserWindow against shell scripts that play its helper process, and checks the
 * line protocol between the two. Orders (open, load, close) go to the script's input as one JSON
 * object per line; reports (opened, navigated, closed) come back on its output and turn into the
 * window's signals. Heard gathers those signals, a copy of the input shows the orders, and a pid
 * file shows whether the process is gone. The channel is tested alone first, then the window, then
 * its factory, and last a login through that factory.
 */
#include "account/tencent_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "platform/browser_channel.h"
#include "platform/process_browser_window.h"
#include "support/await_rest.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/oauth_result.h"
#include "support/test_env.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using Message = BrowserChannel::Message;

namespace {
const QString shell = QStringLiteral("/bin/sh");
// Milliseconds: first the time the helper has to report opened, then the grace it gets to end
// before it is killed.
const ProcessBrowserWindow::Timing quick{5000, 50};

// A stand-in for the login browser: a shell script run with its input copy as $1 and a file for
// its process id as $2. "$keep" makes it copy its input to $1 until the input ends.
QStringList script(const QString& body, const QString& inputCopy, const QString& pidFile) {
    // After -c and the text, sh becomes $0 and the two paths $1 and $2. The pid is written before
    // the body runs, and exec lets cat keep that pid, so the file names the right process
    // throughout.
    QString text = body;
    text.replace(QStringLiteral("$keep"), QStringLiteral("exec cat > \"$1\""));
    return {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$2\"; ") + text, QStringLiteral("sh"),
            inputCopy, pidFile};
}

// Signal 0 only asks whether the process exists. A child that has ended but was not waited for
// still exists, so true also means it was reaped. A pid of 0, from a file not yet written, must
// stay out: kill(0, ...) addresses the caller's own process group.
bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

// Everything a window said.
struct Heard {
    explicit Heard(BrowserWindow* window) {
        QObject::connect(window, &BrowserWindow::urlLoaded, window,
                         [this](const QUrl& url) { urls << url.toString(QUrl::FullyEncoded); });
        QObject::connect(window, &BrowserWindow::failed, window, [this] { ++failed; });
        QObject::connect(window, &BrowserWindow::closed, window, [this] { ++closed; });
    }
    QStringList urls;
    int failed = 0;
    int closed = 0;
};
} // namespace

class TestProcessBrowserWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString inputCopy() const { return dir.filePath(QStringLiteral("input")); }
    QString pidFile() const { return dir.filePath(QStringLiteral("pid")); }

    std::unique_ptr<ProcessBrowserWindow> open(const QString& body,
                                               ProcessBrowserWindow::Timing timing = quick) {
        BrowserWindowOptions options;
        options.title = QStringLiteral("QQ登录");
        options.size = QSize(500, 450);
        options.userDataFolder = QStringLiteral("/tmp/quill_desktop_webview_window");
        options.userAgentSuffix = QStringLiteral("Webview/1.0.0");
        return std::make_unique<ProcessBrowserWindow>(shell, script(body, inputCopy(), pidFile()), options,
                                                      timing);
    }
    // Gives 0 while the file is missing or still empty, so callers can poll until the shell has
    // written its pid.
    qint64 childPid() const {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    // The piece after the last newline is empty and parse() refuses it, like anything else that is
    // no message, so such lines are absent from the list.
    QList<Message> orders() const {
        QFile file(inputCopy());
        QList<Message> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (const auto message = BrowserChannel::parse(line))
                out << *message;
        }
        return out;
    }

private slots:
    // One folder serves the whole test object. A pid left by the row before would be taken for the
    // new helper's and, being gone, would satisfy processGone() at once.
    void init() {
        QFile::remove(inputCopy());
        QFile::remove(pidFile());
    }

    // Every message survives its line; the two sides read the same form.
    void channelRoundTrip() {
        BrowserWindowOptions options;
        options.title = QStringLiteral("微信登录");
        options.size = QSize(360, 450);
        options.titleBarHeight = 10;
        options.titleBarTopInset = 3;
        options.openMaximized = true;
        options.userDataFolder = QStringLiteral("/tmp/a b/quill_desktop_webview_window");
        options.userAgentSuffix = QStringLiteral("Webview/1.0.0");
        const QByteArray openLine = BrowserChannel::openLine(options);
        // The newline frames a message, so none may occur inside it. parse() takes the line
        // without its newline, which is what chopped(1) leaves.
        QVERIFY(openLine.endsWith('\n') && openLine.count('\n') == 1);
        const auto open = BrowserChannel::parse(openLine.chopped(1));
        QVERIFY(open && open->type == Message::Type::open);
        QCOMPARE(open->options.title, options.title);
        QCOMPARE(open->options.size, options.size);
        QCOMPARE(open->options.titleBarTopInset, 3);
        QVERIFY(open->options.openMaximized);
        QCOMPARE(open->options.userDataFolder, options.userDataFolder);
        QCOMPARE(open->options.userAgentSuffix, options.userAgentSuffix);

        // A callback address with an encoded address inside its query and a fragment stays itself.
        const QUrl url(
            QStringLiteral("https://open.test/connect/qrconnect?appid=a&redirect_uri=https%3A%2F%2F"
                           "w.test%2Fwechat&state=%E7%AB%A0#wechat_redirect"));
        for (const QByteArray& line : {BrowserChannel::loadLine(url), BrowserChannel::navigatedLine(url)}) {
            const auto message = BrowserChannel::parse(line.chopped(1));
            QVERIFY(message);
            QCOMPARE(message->url.toString(QUrl::FullyEncoded), url.toString(QUrl::FullyEncoded));
        }
        QVERIFY(BrowserChannel::parse(BrowserChannel::closedLine().chopped(1))->type ==
                Message::Type::closed);
        QVERIFY(BrowserChannel::parse(BrowserChannel::closeLine().chopped(1))->type == Message::Type::close);
        QVERIFY(BrowserChannel::parse(BrowserChannel::openedLine().chopped(1))->type ==
                Message::Type::opened);
    }

    void channelRefuses_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a library's chatter") << QByteArray("Fontconfig warning: ignoring UTF-8");
        QTest::newRow("cut") << QByteArray("{\"type\":\"navigated\",\"url\":\"https://a.test/");
        QTest::newRow("array") << QByteArray(R"([{"type":"closed"}])");
        QTest::newRow("no type") << QByteArray("{\"url\":\"https://a.test/\"}");
        QTest::newRow("unknown type") << QByteArray("{\"type\":\"download\",\"url\":\"https://a.test/\"}");
        QTest::newRow("navigated without url") << QByteArray(R"({"type":"navigated"})");
        QTest::newRow("url not text") << QByteArray(R"({"type":"navigated","url":5})");
        QTest::newRow("relative url") << QByteArray(R"({"type":"navigated","url":"/lt/connect.php"})");
        QTest::newRow("negative width") << QByteArray(R"({"type":"open","width":-1})");
        QTest::newRow("title not text") << QByteArray(R"({"type":"open","title":[]})");
        // Complete and of a known type, so only its depth can get it refused: 50 arrays inside the
        // object make 51 levels.
        QTest::newRow("too deep") << QByteArray(R"({"type":"closed","x":)") + QByteArray(50, '[') +
                                         QByteArray(50, ']') + "}";
    }
    void channelRefuses() {
        QFETCH(QByteArray, line);
        QVERIFY(!BrowserChannel::parse(line));
    }

    // What a window makes of its helper's reports and of the way the helper ends. Rows that do not
    // end by themselves are closed by the program afterwards.
    void reports_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("urls");
        // Whether the window closes without being asked; the rows that stay open must not report a
        // failure either.
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("startTimeoutMs");

        // printf repeats its format for each argument, giving one line apiece. The trailing space
        // leaves the command open: a row adds more quoted reports to it, or ends it with a
        // semicolon.
        const QString opened = QStringLiteral(R"(printf '%s\n' '{"type":"opened"}' )");
        const QString a = QStringLiteral("https://a.test/x");
        const QString b = QStringLiteral("https://w.test/lt/connect.php?code=1&state=2");
        QTest::newRow("navigations and a redirect")
            << opened + QStringLiteral(
                            R"('{"type":"navigated","url":"%1"}' '{"type":"navigated","url":"%2"}'; $keep)")
                            .arg(a, b)
            << QStringList{a, b} << false << false << 5000;
        // Here the reports are the printf format itself, so an address with a percent sign would
        // be altered; this one has none. Unusable lines are skipped without ending the window, and
        // the address after them still arrives.
        QTest::newRow("garbage between reports")
            << QStringLiteral(
                   R"(printf 'Fontconfig error\n{oops\n[1]\n\n{"type":"navigated","url":5}\n)"
                   R"({"type":"teleport"}\n{"type":"opened"}\r\n{"type":"navigated","url":"%1"}\n'; $keep)")
                   .arg(a)
            << QStringList{a} << false << false << 5000;
        // The pause makes it likely that the halves arrive in separate reads, so the first has to
        // be kept until its newline comes.
        QTest::newRow("a report split across writes")
            << opened + QStringLiteral(
                            R"(; printf '{"type":"navi'; sleep 0.05; printf 'gated","url":"%1"}\n'; $keep)")
                            .arg(a)
            << QStringList{a} << false << false << 5000;
        // The closed report before the exit is what makes this no failure. Exit code 0 without
        // that report, further down, counts as failed.
        QTest::newRow("the user closes the window")
            << opened +
                   QStringLiteral(R"('{"type":"navigated","url":"%1"}' '{"type":"closed"}'; exit 0)").arg(a)
            << QStringList{a} << true << false << 5000;
        QTest::newRow("crash after a report")
            << opened + QStringLiteral(R"('{"type":"navigated","url":"%1"}'; kill -SEGV $$)").arg(a)
            << QStringList{a} << true << true << 5000;
        QTest::newRow("exits with an error")
            << opened + QStringLiteral("; exit 3") << QStringList{} << true << true << 5000;
        QTest::newRow("exits without saying why")
            << opened + QStringLiteral("; exit 0") << QStringList{} << true << true << 5000;
        // 100000 characters without a newline are more than the window accepts as one line. It
        // gives up by itself, while the helper still waits for its input to end.
        QTest::newRow("a line without end")
            << opened + QStringLiteral(R"(; head -c 100000 /dev/zero | tr '\0' x; $keep)") << QStringList{}
            << true << true << 5000;
        // Takes its orders but never reports opened, so the 80 ms limit ends the window.
        QTest::newRow("never opens its window")
            << QStringLiteral("$keep") << QStringList{} << true << true << 80;
    }
    void reports() {
        QFETCH(QString, body);
        QFETCH(QStringList, urls);
        QFETCH(bool, ends);
        QFETCH(bool, failed);
        QFETCH(int, startTimeoutMs);
        // Every helper here ends once its input ends; a long grace keeps a slow machine from killing
        // one before it has copied what it heard.
        auto window = open(body, {startTimeoutMs, 10000});
        Heard heard(window.get());
        window->load(QUrl(QStringLiteral("https://auth.test/oauth2.0/authorize?state=s")));
        QTRY_VERIFY(childPid() > 0);
        const qint64 pid = childPid();

        if (ends) {
            QTRY_COMPARE(heard.closed, 1);
            QCOMPARE(heard.failed, failed ? 1 : 0);
        } else {
            QTRY_COMPARE(heard.urls.size(), urls.size());
            QTest::qWait(50); // nothing more comes
            QVERIFY(!window->isClosed());
            window->close();
            // No waiting here: closed is emitted within close(), whether or not the process has
            // ended yet.
            QCOMPARE(heard.closed, 1);
            QCOMPARE(heard.failed, 0);
            // The helper heard what to show and then to close, in order.
            QTRY_VERIFY(processGone(pid));
            // Read only now: with the process gone, cat has written all it received.
            const QList<Message> heardOrders = orders();
            QCOMPARE(heardOrders.size(), 3);
            QVERIFY(heardOrders[0].type == Message::Type::open);
            QCOMPARE(heardOrders[0].options.title, QStringLiteral("QQ登录"));
            QVERIFY(heardOrders[1].type == Message::Type::load);
            QCOMPARE(heardOrders[1].url.host(), QStringLiteral("auth.test"));
            QVERIFY(heardOrders[2].type == Message::Type::close);
        }
        QCOMPARE(heard.urls, urls);
        QVERIFY(window->isClosed());
        // Some helpers are still running when their window gives up. Their grace is 10000 ms and
        // this macro waits 5000 by default, so they have to end by order or end of input, not by a
        // kill.
        QTRY_VERIFY(processGone(pid));
        // Closing again, or a late load, changes nothing.
        window->close();
        window->load(QUrl(QStringLiteral("https://a.test/late")));
        // Lets anything the late calls may have queued arrive before the count is checked.
        QVERIFY(quill_test::drainPostedEvents());
        QCOMPARE(heard.closed, 1);
    }

    // However the window goes before its helper is done, the helper ends: told to, at the end of
    // its input, or killed after the grace period.
    void helperEndsWithTheWindow_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("destroy"); // destroyed instead of closed
        QTest::newRow("closed before it opened") << QStringLiteral("$keep") << false;
        QTest::newRow("destroyed while open")
            << QStringLiteral(R"(printf '{"type":"opened"}\n'; $keep)") << true;
        // An ignored TERM stays ignored across exec, and sleep reads no input, so only KILL ends
        // it in time. Otherwise it would last 30 seconds, longer than the wait below.
        QTest::newRow("deaf helper killed") << QStringLiteral(R"(trap '' TERM; exec sleep 30)") << false;
    }
    void helperEndsWithTheWindow() {
        QFETCH(QString, body);
        QFETCH(bool, destroy);
        auto window = open(body);
        Heard heard(window.get());
        QTRY_VERIFY(childPid() > 0);
        const qint64 pid = childPid();
        if (destroy) {
            window.reset();
        } else {
            window->close();
            QCOMPARE(heard.closed, 1);
            QCOMPARE(heard.failed, 0);
        }
        QTRY_VERIFY(processGone(pid));
    }

    void helperThatCannotStart() {
        BrowserWindowOptions options;
        // Heard can connect only after the constructor returns, so a failed start has to be
        // signalled later, from the event loop. Emitted inside the constructor it would be missed,
        // and the wait would time out.
        ProcessBrowserWindow window(dir.filePath(QStringLiteral("missing")), {}, options, quick);
        Heard heard(&window);
        QTRY_COMPARE(heard.closed, 1);
        QCOMPARE(heard.failed, 1);

        ProcessBrowserWindowFactory factory(dir.filePath(QStringLiteral("missing")));
        QVERIFY(!factory.isAvailable());
        QVERIFY(!factory.create(options));
        // The third argument lists files that must exist besides the program: a missing one makes
        // the factory unavailable although the shell itself can be run.
        QVERIFY(
            !ProcessBrowserWindowFactory(shell, {}, {dir.filePath(QStringLiteral("engine"))}).isAvailable());
        QVERIFY(ProcessBrowserWindowFactory(shell, {}, {shell}).isAvailable());
    }

    // Only root starts the helper without the engine's sandbox, and says so once.
    void sandboxSwitchOnlyForRoot_data() {
        // The user id is passed in rather than read from the process, so both rows run under any
        // account.
        QTest::addColumn<uint>("euid");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("root") << 0u
                              << QStringList{QStringLiteral("--webEngineArgs"),
                                             QStringLiteral("--no-sandbox")};
        QTest::newRow("user") << 1000u << QStringList{};
    }
    void sandboxSwitchOnlyForRoot() {
        QFETCH(uint, euid);
        QFETCH(QStringList, arguments);
        QCOMPARE(ProcessBrowserWindowFactory::helperArguments(euid), arguments);
        // The helper gets the switch (here a shell that prints its arguments and ends).
        QFile script(dir.filePath(QStringLiteral("args.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" > \"$0.out\"\n");
        // Has to be closed before it is run: closing flushes the text, and Linux refuses to
        // execute a file that is open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // Both rows use the same path, so output from the row before would satisfy the wait below.
        QFile::remove(script.fileName() + QStringLiteral(".out"));
        LogUtil::enabled = true;
        // Turns logging off again also when a failed check returns early.
        const auto quiet = qScopeGuard([] { LogUtil::enabled = false; });
        LogCapture log;
        ProcessBrowserWindowFactory factory(script.fileName(),
                                            ProcessBrowserWindowFactory::helperArguments(euid));
        factory.setTiming(quick);
        std::unique_ptr<BrowserWindow> window(factory.create(BrowserWindowOptions{}));
        QVERIFY(window);
        QFile out(script.fileName() + QStringLiteral(".out"));
        // Holds for the row without arguments too: echo then prints a lone newline, so the size is
        // 1.
        QTRY_VERIFY(out.size() > 0);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()).trimmed(), arguments.join(QLatin1Char(' ')));
        QCOMPARE(log.count(QStringLiteral("--no-sandbox")), arguments.isEmpty() ? 0 : 1);
    }

    // A login whose browser dies is a failed login, not one that waits for ever.
    void loginWithDyingHelper() {
        FakeServer server;
        QVERIFY(server.start() != 0);
        server.addModule<FakeOAuth>().configureClient();
        // Reports its window and dies before any address, so the login has no code to trade for a
        // token.
        ProcessBrowserWindowFactory factory(
            shell, {QStringLiteral("-c"), QStringLiteral(R"(printf '{"type":"opened"}\n'; kill -SEGV $$)")});
        factory.setTiming(quick);
        // The factory is a local installed by pointer, so it has to be taken out again before it
        // goes out of scope.
        BrowserWindowFactory::install(&factory);
        quill_test::OAuthResult result;
        TencentUtil::instance().qqLogin(quill_test::recorder(result));
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.success);
        QVERIFY(server.requestsTo(QStringLiteral("/oauth2.0/token")).isEmpty());
        TencentUtil::instance().qqLogin({});
        BrowserWindowFactory::install(nullptr);
        ServiceConfig::clearAll();
    }
};

QUILL_TEST_MAIN(TestProcessBrowserWindow)
#include "tst_process_browser_window.moc"
