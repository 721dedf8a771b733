/*
 * Checks a registry that finds controllers by exact type plus an optional tag, using logics that
 * append their lifecycle steps to one shared journal. Putting a controller runs its init step at
 * once, its ready step comes later from the event loop, and removal logs a close. Journal and
 * registry are fields of the test object, so they carry over from case to case unless cleanup
 * empties them.
 */
#include "logic/controller_registry.h"
#include "support/test_env.h"

#include <QPointer>

namespace {
// Writes every lifecycle step into a shared journal.
class JournalLogic : public BaseLogic {
public:
    // The journal is borrowed, not owned, so it has to outlive the logic; a close step can still
    // write to it late.
    JournalLogic(QString name, QStringList* journal)
        : name(std::move(name))
        , journal(journal) {}
    void onInit() override { *journal << name + QStringLiteral(":init"); }
    void onReady() override { *journal << name + QStringLiteral(":ready"); }
    void onClose() override { *journal << name + QStringLiteral(":close"); }
    QString name;
    QStringList* journal;
};
// Adds nothing but a distinct type, which is what the registry tells controllers apart by.
class PaneLogic : public JournalLogic {
    using JournalLogic::JournalLogic;
};
class ConfigLogic : public JournalLogic {
    using JournalLogic::JournalLogic;
};
} // namespace

class TestControllerRegistry : public QObject {
    Q_OBJECT

    QStringList journal;
    // Declared after the journal and therefore destroyed before it, so controllers still held at
    // the end never see a dead list.
    ControllerRegistry registry;

private Q_SLOTS:
    void cleanup() {
        // Resetting before the journal is cleared means that close lines written here are wiped
        // too and cannot leak into the next case.
        registry.reset();
        journal.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void initAtPutReadyAfterFrameInOrder() {
        registry.put(new PaneLogic(QStringLiteral("a"), &journal), QStringLiteral("1"));
        registry.put(new PaneLogic(QStringLiteral("b"), &journal), QStringLiteral("2"));
        // Compared before the event loop has run, so a ready step taken inside put would show up
        // here.
        QCOMPARE(journal, QStringList({"a:init", "b:init"}));
        QVERIFY(!registry.find<PaneLogic>(QStringLiteral("1"))->isReady());
        QTRY_COMPARE(journal, QStringList({"a:init", "b:init", "a:ready", "b:ready"}));
    }

    void findByTypeAndTag() {
        auto* left = registry.put(new PaneLogic(QStringLiteral("l"), &journal), QStringLiteral("1"));
        auto* right = registry.put(new PaneLogic(QStringLiteral("r"), &journal), QStringLiteral("2"));
        auto* config = registry.put(new ConfigLogic(QStringLiteral("c"), &journal));
        QCOMPARE(registry.find<PaneLogic>(QStringLiteral("1")), left);
        QCOMPARE(registry.find<PaneLogic>(QStringLiteral("2")), right);
        QCOMPARE(registry.find<PaneLogic>(), nullptr); // untagged is its own key
        QCOMPARE(registry.find<ConfigLogic>(), config);
        QCOMPARE(registry.find<JournalLogic>(), nullptr); // the exact type is the key
    }

    void removeClosesAndDeletesLater() {
        QPointer<PaneLogic> pane = registry.put(new PaneLogic(QStringLiteral("p"), &journal));
        QVERIFY(registry.remove<PaneLogic>());
        QVERIFY(!registry.remove<PaneLogic>());
        // The failed second remove added no line, so the close is still the last entry.
        QCOMPARE(journal.last(), QStringLiteral("p:close"));
        QCOMPARE(registry.find<PaneLogic>(), nullptr);
        // Gives a ready step that was still queued its chance to run, which makes the final check
        // on the journal meaningful. Deferred deletes need the explicit send that follows.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pane.isNull());
        // Removed before its frame came: no ready step.
        QVERIFY(!journal.contains(QStringLiteral("p:ready")));
    }

    void permanentNeedsForce() {
        registry.put(new ConfigLogic(QStringLiteral("c"), &journal), {}, true);
        QVERIFY(!registry.remove<ConfigLogic>());
        QVERIFY(registry.find<ConfigLogic>());
        QVERIFY(registry.remove<ConfigLogic>({}, true));
        QVERIFY(!registry.find<ConfigLogic>());
    }

    void routeBoundControllersLeaveWithTheirRoute() {
        registry.put(new ConfigLogic(QStringLiteral("global"), &journal), {}, true);
        registry.setActiveRoute(7);
        // Put while route 7 is active and not permanent, so it goes when route 7 is removed.
        registry.put(new PaneLogic(QStringLiteral("editor"), &journal));
        // Also put under route 7, but the permanent flag keeps it; with the global one that leaves
        // a count of 2.
        registry.put(new ConfigLogic(QStringLiteral("kept"), &journal), QStringLiteral("k"), true);
        registry.setActiveRoute(1);
        registry.removeRoute(7);
        QVERIFY(!registry.find<PaneLogic>());
        QVERIFY(registry.find<ConfigLogic>());
        QVERIFY(registry.find<ConfigLogic>(QStringLiteral("k")));
        QCOMPARE(registry.count(), 2);
    }

    void putUnderTakenKeyReplaces() {
        auto* first = registry.put(new PaneLogic(QStringLiteral("first"), &journal));
        QPointer<PaneLogic> guard(first);
        // Same type and no tag means the same key: the first controller is closed and the count
        // stays at 1.
        auto* second = registry.put(new PaneLogic(QStringLiteral("second"), &journal));
        QCOMPARE(registry.find<PaneLogic>(), second);
        QVERIFY(journal.contains(QStringLiteral("first:close")));
        QCOMPARE(registry.count(), 1);
    }
};

QUILL_TEST_MAIN(TestControllerRegistry)
#include "tst_controller_registry.moc"
