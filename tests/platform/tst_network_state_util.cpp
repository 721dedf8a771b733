/*
 * Checks connectivity in two layers. The upper one feeds reports from a fake source into a fresh
 * NetworkStateUtil and compares its label, its kind and the toasts caught by RecordingHud. The
 * lower one turns route table text into a single kind: kindOf gets the tables and a callback that
 * finds the kind of a link through linkKindOf, in a folder laid out by the test. At the end a real
 * RouteNetworkStateSource runs over temporary folders, up to its reported signal.
 */
#include "platform/network_state_util.h"
#include "platform/route_network_state_source.h"
#include "support/fake_network_state_source.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(QList<ConnectivityKind>)

class TestNetworkStateUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transitions_data() {
        using K = ConnectivityKind;
        QTest::addColumn<QList<ConnectivityKind>>("reports");
        QTest::addColumn<QString>("label");
        // Counts the steps from a connection to none. A first or repeated none adds nothing, so
        // ethernet, none, wifi, none gives 2.
        QTest::addColumn<int>("toasts");
        QTest::newRow("nothing reported yet") << QList<K>{} << "无网络" << 0;
        QTest::newRow("none→wifi") << QList<K>{K::wifi} << "WiFi" << 0;
        QTest::newRow("wifi→none") << QList<K>{K::wifi, K::none} << "无网络" << 1;
        QTest::newRow("wifi→none→none") << QList<K>{K::wifi, K::none, K::none} << "无网络" << 1;
        QTest::newRow("first report none") << QList<K>{K::none} << "无网络" << 0;
        QTest::newRow("none→none") << QList<K>{K::none, K::none} << "无网络" << 0;
        // The kind other means connected without saying how: the old label stays, although
        // connectivity() already returns other.
        QTest::newRow("wifi→other keeps the label") << QList<K>{K::wifi, K::other} << "WiFi" << 0;
        QTest::newRow("wifi→other→none") << QList<K>{K::wifi, K::other, K::none} << "无网络" << 1;
        QTest::newRow("other at start") << QList<K>{K::other} << "无网络" << 0;
        // Since other counts as a connection, losing it is worth a toast even though the label
        // reads the same before and after.
        QTest::newRow("other→none") << QList<K>{K::other, K::none} << "无网络" << 1;
        QTest::newRow("mobile") << QList<K>{K::mobile} << "蜂窝移动网络" << 0;
        QTest::newRow("ethernet") << QList<K>{K::ethernet} << "以太网" << 0;
        QTest::newRow("bluetooth") << QList<K>{K::bluetooth} << "蓝牙" << 0;
        QTest::newRow("vpn") << QList<K>{K::vpn} << "VPN" << 0;
        QTest::newRow("ethernet→none→wifi→none")
            << QList<K>{K::ethernet, K::none, K::wifi, K::none} << "无网络" << 2;
    }
    void transitions() {
        QFETCH(QList<ConnectivityKind>, reports);
        QFETCH(QString, label);
        QFETCH(int, toasts);
        RecordingHud hud;
        auto source = std::make_unique<FakeNetworkStateSource>();
        // Ownership of the source moves to the util, so a plain pointer is kept to drive it. A new
        // instance per row keeps the last row's kind from deciding whether a toast is due.
        auto* fake = source.get();
        auto& util = NetworkStateUtil::resetInstance(std::move(source));
        QVERIFY(fake->started);
        QCOMPARE(util.connectivity(), ConnectivityKind::none);
        for (ConnectivityKind kind : reports)
            fake->report(kind);
        QCOMPARE(util.xDeviceNet(), label);
        QCOMPARE(util.connectivity(), reports.isEmpty() ? ConnectivityKind::none : reports.last());
        // The list holds the text as many times as toasts says, so count and wording are checked
        // at once.
        QCOMPARE(hud.toasts, QStringList(toasts, QStringLiteral("无网络连接")));
    }

    // Route tables as the kernel prints them, against a links folder holding an ethernet link
    // (eth0), a wireless one (wlan0), a tunnel (tun0) and a modem (ppp0).
    void routeKinds_data() {
        QTest::addColumn<QByteArray>("ipv4");
        QTest::addColumn<QByteArray>("ipv6");
        QTest::addColumn<ConnectivityKind>("kind");
        const QByteArray head =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        const auto v4 = [&](const char* rows) { return head + rows; };
        // A zero destination and prefix make this look like a default route, but it sits on lo,
        // and the lowest flag bit, which marks a route as up, is clear in 00200200. It must not
        // count as a connection.
        const QByteArray v6Reject =
            "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
            "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
        const QByteArray ethDefault = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
        const QByteArray ethLocal = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
        QTest::newRow("default route over ethernet")
            << v4((ethDefault + ethLocal).constData()) << v6Reject << ConnectivityKind::ethernet;
        QTest::newRow("only a local network")
            << v4(ethLocal.constData()) << v6Reject << ConnectivityKind::none;
        QTest::newRow("no routes at all") << head << QByteArray() << ConnectivityKind::none;
        // Flags 0002 instead of 0003: the gateway bit is set but the up bit is not, which rules
        // the route out.
        QTest::newRow("default route down")
            << v4("eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n") << v6Reject
            << ConnectivityKind::none;
        QTest::newRow("wireless") << v4("wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n")
                                  << v6Reject << ConnectivityKind::wifi;
        // The tunnel comes first and has the lower metric, 0 against 100, so neither row order nor
        // metric may decide.
        QTest::newRow("ethernet wins over a tunnel")
            << v4("tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n")
            << QByteArray() << ConnectivityKind::ethernet;
        QTest::newRow("tunnel alone") << v4("tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n")
                                      << QByteArray() << ConnectivityKind::vpn;
        QTest::newRow("modem") << v4("ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n")
                               << QByteArray() << ConnectivityKind::mobile;
        // The IPv4 table holds only its heading, and the rejecting row precedes the real one, so
        // the search has to go on past it.
        QTest::newRow("IPv6 only, over wireless")
            << head
            << v6Reject + "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "fe800000000000000000000000000001 00000400 00000001 00000000 00000003    wlan0\n"
            << ConnectivityKind::wifi;
        // Joined to the folder's path, this name would lead out of it. The route still counts as a
        // connection, but its link gets no closer kind.
        QTest::newRow("a link outside the folder")
            << v4("../x\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n") << QByteArray()
            << ConnectivityKind::other;
        // With the length given, the array holds the 29 characters and the literal's closing zero
        // byte, 30 in all, so the parser meets a zero byte too.
        QTest::newRow("damaged tables") << QByteArray("\xff\n\t\t\nzz zz zz zz zz zz zz zz\n", 30)
                                        << QByteArray(" 00 00 00\n\n") << ConnectivityKind::none;
    }
    void routeKinds() {
        QFETCH(QByteArray, ipv4);
        QFETCH(QByteArray, ipv6);
        QFETCH(ConnectivityKind, kind);
        QTemporaryDir sys;
        // Creates the link's folder with the marker inside it, then the type file. A marker of "."
        // adds nothing, so eth0 and wlan0 share type 1 and differ only in the wireless entry.
        const auto link = [&](const char* name, const char* type, const char* marker) {
            QDir(sys.path()).mkpath(QString::fromLatin1(name) + QLatin1Char('/') + QLatin1String(marker));
            QFile file(sys.filePath(QString::fromLatin1(name) + QStringLiteral("/type")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(type);
        };
        link("eth0", "1\n", ".");
        link("wlan0", "1\n", "wireless");
        link("tun0", "65534\n", "tun_flags");
        link("ppp0", "512\n", ".");
        const auto linkKind = [&](const QString& name) {
            return RouteNetworkStateSource::linkKindOf(sys.path(), name);
        };
        QCOMPARE(RouteNetworkStateSource::kindOf(&ipv4, &ipv6, linkKind), kind);
    }

    // Whatever this machine's routes are, the source reports once at start; where no table can be
    // read the machine counts as connected.
    void routeSourceReportsAtStart() {
        for (const bool readable : {true, false}) {
            QTemporaryDir procNet;
            if (readable) {
                QFile file(procNet.filePath(QStringLiteral("route")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n");
            }
            RouteNetworkStateSource source(procNet.path(), procNet.path());
            QList<ConnectivityKind> seen;
            // Connected before start(), so a report sent from inside it is not lost; the wait
            // below covers one sent later.
            connect(&source, &NetworkStateSource::reported, this, [&](ConnectivityKind k) { seen << k; });
            source.start();
            QTRY_COMPARE(seen.size(), 1);
            QCOMPARE(seen.first(), readable ? ConnectivityKind::none : ConnectivityKind::other);
        }
    }
};

QUILL_TEST_MAIN(TestNetworkStateUtil)
#include "tst_network_state_util.moc"
