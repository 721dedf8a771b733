#include "platform/heap_release.h"
#include "support/test_env.h"

#include <QTest>

class TestHeapRelease : public QObject {
    Q_OBJECT

    int releases_ = 0;

private Q_SLOTS:
    void init() {
        releases_ = 0;
        HeapRelease::setReleaser([this] { ++releases_; });
    }
    void cleanup() { HeapRelease::setReleaser({}); }

    // A long chapter's load and its layout each ask; the allocator is walked once, after the
    // last request, and a request made later is a release of its own.
    void requestsInARowShareOneRelease() {
        for (int i = 0; i < 3; ++i) {
            HeapRelease::releaseSoon(200);
            QCoreApplication::processEvents();
        }
        QCOMPARE(releases_, 0);
        QTRY_COMPARE_WITH_TIMEOUT(releases_, 1, 3000);
        // A release still waiting from the three requests would be due before this one, and due
        // timers all run in one pass of the event loop.
        HeapRelease::releaseSoon(0);
        QTRY_VERIFY_WITH_TIMEOUT(releases_ >= 2, 3000);
        QCoreApplication::processEvents();
        QCOMPARE(releases_, 2);
    }
};

QUILL_TEST_MAIN(TestHeapRelease)
#include "tst_heap_release.moc"
