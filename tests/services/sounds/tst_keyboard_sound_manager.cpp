/*
 * Checks the keyboard sounds from three sides: the output that plays through a loaded module, the
 * manager that decides whether a key sounds, and the synthesiser that makes the WAV bytes. The
 * manager's tests never hand it the keyboard hook or the window: creating the fakes before the
 * manager is enough for it to find them. Keys sent through the fake hook pass the manager's checks
 * and end as strings in a recording output. Each test gets an emptied settings store, so a setting
 * that a test doesn't write has its default.
 */
#include "platform/module_loader.h"
#include "services/sounds/keyboard_sound_device.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sounds/keyboard_sound_output.h"
#include "services/sounds/keyboard_sound_synth.h"
#include "settings/hive_util.h"
#include "support/fake_hot_key_facility.h"
#include "support/test_env.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

class RecordingSoundOutput : public KeyboardSoundOutput {
public:
    void play(const QString& folder, const QString& soundName, double volume, double rate) override {
        // Volume and rate are formatted in the shortest form, so 1.0 gives "1" and a key A of the
        // set gangqin reads "gangqin/A@1x1".
        played << QStringLiteral("%1/%2@%3x%4").arg(folder, soundName).arg(volume).arg(rate);
    }
    QStringList played;
};

class TestKeyboardSoundManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        const QString folder = QDir::tempPath() + QStringLiteral("/sounds_hive");
        // The folder name is the same on each run, so what an earlier test or run left there has
        // to go before the store is opened, or its settings would count as stored ones.
        QDir(folder).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
    }
    void cleanup() { HiveUtil::close(); }

    // The studio's own output: its module (found beside this program) plays the sound where the
    // machine has an audio output; without the module the studio stays silent.
    void effectOutputThroughItsModule() {
        const auto create = reinterpret_cast<CreateKeyboardSoundDevice>(
            ModuleLoader::resolve(QStringLiteral("keyboard_sound"), createKeyboardSoundDeviceSymbol));
        QVERIFY(create);
        // A device made straight from the module tells whether this machine has an audio output;
        // canPlay() below is held against that answer, so the test passes on machines with and
        // without sound.
        const std::unique_ptr<KeyboardSoundDevice> device(create());
        {
            EffectKeyboardSoundOutput output;
            output.play(QStringLiteral("jixie1"), QStringLiteral("A"), 0.5, 1.0);
            QCOMPARE(output.canPlay(), device->hasOutput());
            if (device->hasOutput()) {
                // The voice comes from the device and is declared in the inner block, so it is
                // gone before the device is.
                const std::unique_ptr<KeyboardSoundVoice> voice(
                    device->createVoice(QStringLiteral("/nonexistent.wav")));
                voice->play(0.5); // a file that is not there plays nothing
            }
        }

        QTemporaryDir empty;
        ModuleLoader::setFolder(empty.path());
        // The guard also runs when a failed check leaves the test early. Locals are destroyed in
        // reverse order: the output first, then the module folder is set back, and last the
        // temporary folder is deleted.
        const auto restore = qScopeGuard([] { ModuleLoader::setFolder(QString()); });
        EffectKeyboardSoundOutput output;
        output.play(QStringLiteral("jixie1"), QStringLiteral("A"), 0.5, 1.0);
        QVERIFY(!output.canPlay());
    }

    void initializeListensOnce() {
        FakeKeyboardHook hook;
        KeyboardSoundManager manager;
        manager.initialize();
        manager.initialize();
        QCOMPARE(hook.listeners.size(), 1);
        QCOMPARE(manager.soundSetList().size(), 12);
        // The set list and the name list begin with different sets, so a position in one is no
        // position in the other.
        QCOMPARE(manager.soundSetList().first().folder, QStringLiteral("baoliegushou"));
        QCOMPARE(KeyboardSoundManager::soundSetNameList().first(), QStringLiteral("钢琴"));
    }

    void failingHookLeavesItUnstarted() {
        FakeKeyboardHook hook;
        hook.startable = false;
        KeyboardSoundManager manager;
        manager.initialize();
        QVERIFY(!manager.isInitialized());
        QVERIFY(hook.listeners.isEmpty());
        // The same manager can be started again after a failure, because the failed attempt left
        // neither the initialized flag nor a listener behind.
        hook.startable = true;
        manager.initialize();
        QVERIFY(manager.isInitialized());
    }

    void playsOnlyThroughTheGate_data() {
        QTest::addColumn<bool>("windowFocused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("focus"); // which object holds the focus
        QTest::addColumn<bool>("plays");
        // The first row meets every condition. Each later row changes one cell of it, so a failure
        // points at the one condition that was not respected.
        QTest::newRow("in the content") << true << true << true << "content" << true;
        // The viewport is a child of the registered content and is not registered itself: the
        // manager has to look at the parents of the focused object.
        QTest::newRow("inside the content") << true << true << true << "viewport" << true;
        QTest::newRow("window unfocused") << false << true << true << "content" << false;
        QTest::newRow("sounds off") << true << false << true << "content" << false;
        QTest::newRow("key up") << true << true << false << "content" << false;
        QTest::newRow("another field") << true << true << true << "search" << false;
        // No node goes by this name, so the lookup yields a null pointer, which the manager must
        // take as no focus.
        QTest::newRow("no focus") << true << true << true << "" << false;
    }
    void playsOnlyThroughTheGate() {
        QFETCH(bool, windowFocused);
        QFETCH(bool, enabled);
        QFETCH(bool, down);
        QFETCH(QString, focus);
        QFETCH(bool, plays);
        FakeKeyboardHook hook;
        FakeWindowPort window;
        window.focused = windowFocused;
        RecordingSoundOutput output;
        QObject page;
        // The content and the search field are siblings under the page. Having the page in common
        // must not make the search field count as content.
        auto* content = new QObject(&page);
        auto* viewport = new QObject(content);
        auto* search = new QObject(&page);
        const QHash<QString, QObject*> nodes = {
            {"content", content}, {"viewport", viewport}, {"search", search}};

        KeyboardSoundManager manager;
        manager.setOutput(&output);
        // The focus is asked for through this function when a key arrives. It refers to locals of
        // the test, which are declared before the manager and so outlive it.
        manager.setFocusSource([&] { return nodes.value(focus); });
        manager.addFocusNode(content);
        manager.setupSoundConfig(enabled, QStringLiteral("木鱼"), 0.5, 1.5);
        manager.initialize();
        hook.send(down, Qt::Key_A);
        // The set, volume and rate come from the settings, not from setupSoundConfig.
        QCOMPARE(output.played, plays ? QStringList{"gangqin/A@1x1"} : QStringList{});
    }

    void readsTheStoredSetVolumeAndRate() {
        FakeKeyboardHook hook;
        FakeWindowPort window;
        RecordingSoundOutput output;
        QObject content;
        KeyboardSoundManager manager;
        manager.setOutput(&output);
        manager.setFocusSource([&] { return &content; });
        manager.addFocusNode(&content);
        manager.setupSoundConfig(true, {}, 0, 0);
        manager.initialize();
        // These are written after initialize() and still take effect, so the manager must read
        // them at the key press and not keep a copy from its start.
        HiveUtil::setString(KeyboardSoundManager::setNameKey, QStringLiteral("打字机"));
        HiveUtil::setDouble(KeyboardSoundManager::volumeKey, 0.25);
        HiveUtil::setDouble(KeyboardSoundManager::playbackRateKey, 2.0);
        hook.send(true, Qt::Key_Return);
        hook.send(true, Qt::Key_Shift); // a modifier alone makes no sound
        // An unknown set name falls back to gangqin alone; the stored volume 0.25 and rate 2 stay
        // in force, as the second expected entry shows.
        HiveUtil::setString(KeyboardSoundManager::setNameKey, QStringLiteral("no such set"));
        hook.send(true, Qt::Key_Space);
        QCOMPARE(output.played, (QStringList{"daziji/Enter@0.25x2", "gangqin/Space@0.25x2"}));
    }

    void keepsEachFocusNodeOnce() {
        KeyboardSoundManager manager;
        QObject node;
        manager.addFocusNode(&node);
        manager.addFocusNode(&node);
        QCOMPARE(manager.focusNodeCount(), 1);
        {
            // The node is destroyed at the end of this block without removeFocusNode(), and the
            // count must drop from 2 to 1 by itself; a pointer kept here would dangle.
            QObject gone;
            manager.addFocusNode(&gone);
            QCOMPARE(manager.focusNodeCount(), 2);
        }
        QCOMPARE(manager.focusNodeCount(), 1);
        manager.removeFocusNode(&node);
        QCOMPARE(manager.focusNodeCount(), 0);
    }

    void synthesisedSoundsAreSmallDistinctWavs() {
        QSet<QByteArray> seen;
        for (const QString& name : KeyboardSoundManager::soundSetNameList()) {
            const QString folder = KeyboardSoundManager::soundSetFolder(name);
            const QByteArray wav = KeyboardSoundSynth::wav(folder, QStringLiteral("A"), 1.0);
            QVERIFY2(wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt ", qPrintable(folder));
            // In a WAV with the plain 44-byte header the length of the sample data stands at
            // offset 40, little-endian. A file of 1044 bytes has to say 1000 there.
            QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
            QVERIFY2(wav.size() < 60 * 1024, qPrintable(folder));
            // The same arguments must give the same bytes, which also means that the 12 different
            // results counted below come from the sets and not from chance.
            QCOMPARE(KeyboardSoundSynth::wav(folder, QStringLiteral("A"), 1.0), wav);
            seen.insert(wav);
        }
        QCOMPARE(seen.size(), 12);
        const QByteArray normal = KeyboardSoundSynth::wav("jixie1", "Space", 1.0);
        const QByteArray fast = KeyboardSoundSynth::wav("jixie1", "Space", 2.0);
        // Twice the rate leaves about half the samples. The limit is 0.6 and not 0.5 because the
        // header does not shrink with them.
        QVERIFY(fast.size() < normal.size() * 0.6);
        // A rate of zero and an unknown set both give an empty array, not a header without
        // samples.
        QVERIFY(KeyboardSoundSynth::wav("jixie1", "Space", 0.0).isEmpty());
        QVERIFY(KeyboardSoundSynth::wav("nope", "Space", 1.0).isEmpty());
    }
};

QUILL_TEST_MAIN(TestKeyboardSoundManager)
#include "tst_keyboard_sound_manager.moc"
