#include "platform/network_state_util.h"
#include "platform/qt_network_state_source.h"
#include "support/fake_network_state_source.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

Q_DECLARE_METATYPE(QList<ConnectivityKind>)

class TestNetworkStateUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transitions_data() {
        using K = ConnectivityKind;
        QTest::addColumn<QList<ConnectivityKind>>("reports");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("toasts");
        QTest::newRow("nothing reported yet") << QList<K>{} << "无网络" << 0;
        QTest::newRow("none→wifi") << QList<K>{K::wifi} << "WiFi" << 0;
        QTest::newRow("wifi→none") << QList<K>{K::wifi, K::none} << "无网络" << 1;
        QTest::newRow("wifi→none→none") << QList<K>{K::wifi, K::none, K::none} << "无网络" << 1;
        QTest::newRow("first report none") << QList<K>{K::none} << "无网络" << 0;
        QTest::newRow("none→none") << QList<K>{K::none, K::none} << "无网络" << 0;
        QTest::newRow("wifi→other keeps the label") << QList<K>{K::wifi, K::other} << "WiFi" << 0;
        QTest::newRow("wifi→other→none") << QList<K>{K::wifi, K::other, K::none} << "无网络" << 1;
        QTest::newRow("other at start") << QList<K>{K::other} << "无网络" << 0;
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
        auto* fake = source.get();
        auto& util = NetworkStateUtil::resetInstance(std::move(source));
        QVERIFY(fake->started);
        QCOMPARE(util.connectivity(), ConnectivityKind::none);
        for (ConnectivityKind kind : reports)
            fake->report(kind);
        QCOMPARE(util.xDeviceNet(), label);
        QCOMPARE(util.connectivity(), reports.isEmpty() ? ConnectivityKind::none : reports.last());
        QCOMPARE(hud.toasts, QStringList(toasts, QStringLiteral("无网络连接")));
    }

    void systemKinds_data() {
        using R = QNetworkInformation::Reachability;
        using M = QNetworkInformation::TransportMedium;
        QTest::addColumn<R>("reachability");
        QTest::addColumn<M>("medium");
        QTest::addColumn<ConnectivityKind>("kind");
        QTest::newRow("disconnected") << R::Disconnected << M::WiFi << ConnectivityKind::none;
        QTest::newRow("backend cannot tell") << R::Unknown << M::Unknown << ConnectivityKind::other;
        QTest::newRow("online over wifi") << R::Online << M::WiFi << ConnectivityKind::wifi;
        QTest::newRow("local network over ethernet") << R::Local << M::Ethernet << ConnectivityKind::ethernet;
        QTest::newRow("cellular") << R::Online << M::Cellular << ConnectivityKind::mobile;
        QTest::newRow("bluetooth") << R::Site << M::Bluetooth << ConnectivityKind::bluetooth;
        QTest::newRow("medium unknown") << R::Online << M::Unknown << ConnectivityKind::other;
    }
    void systemKinds() {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(QNetworkInformation::TransportMedium, medium);
        QFETCH(ConnectivityKind, kind);
        QCOMPARE(QtNetworkStateSource::kindOf(reachability, medium), kind);
    }

    // Whatever this machine has (a backend or none), the system source reports once at start, and
    // without a backend the machine counts as connected.
    void systemSourceReportsAtStart() {
        QtNetworkStateSource source;
        QList<ConnectivityKind> seen;
        connect(&source, &NetworkStateSource::reported, this, [&](ConnectivityKind k) { seen << k; });
        source.start();
        QTRY_VERIFY(!seen.isEmpty());
        if (!QNetworkInformation::instance())
            QCOMPARE(seen.first(), ConnectivityKind::other);
    }
};

QUILL_TEST_MAIN(TestNetworkStateUtil)
#include "tst_network_state_util.moc"
