#include "app/single_instance.h"
#include "support/test_env.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <memory>

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A second start reaches the running studio, which is asked to come to the front; without
    // a running studio nobody answers.
    void secondStartActivatesTheRunningStudio() {
        QVERIFY(!SingleInstance::activateRunning(200));
        int activations = 0;
        {
            SingleInstance running;
            QVERIFY(running.listen([&activations] { ++activations; }));
            // The second start blocks while it talks; the running studio answers from its loop,
            // here a thread of its own stands in for the other process.
            bool answered = false;
            std::unique_ptr<QThread> second(
                QThread::create([&answered] { answered = SingleInstance::activateRunning(2000); }));
            second->start();
            QTRY_VERIFY(second->isFinished());
            QVERIFY(answered);
            QTRY_COMPARE(activations, 1);

            // Anything but the one line is dropped.
            QLocalSocket stranger;
            stranger.connectToServer(SingleInstance::serverName());
            QVERIFY(stranger.waitForConnected(1000));
            stranger.write(QByteArray(64, 'x'));
            stranger.flush();
            QTRY_VERIFY(stranger.state() == QLocalSocket::UnconnectedState);
            QCOMPARE(activations, 1);
        }
        QVERIFY(!SingleInstance::activateRunning(200));
    }

    // A socket left behind by a crashed studio does not keep the next one from listening.
    void staleSocketIsReplaced() {
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(crashed.listen(SingleInstance::serverName()));
        SingleInstance next;
        QVERIFY(next.listen([] {}));
    }
};

QUILL_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
