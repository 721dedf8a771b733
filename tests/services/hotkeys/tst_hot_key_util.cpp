/*
 * Registers hot keys with a fake facility, simulates presses and checks who is told: the editor's
 * handler, the sync starter or the window. Bindings come from a settings store that init()
 * recreates empty, so a test that stores nothing gets the defaults. HotKeyUtil is a shared object,
 * which is why init() connects the fakes and cleanup() disconnects them before they are deleted. A
 * changed binding is stored before registration, and the press follows it.
 */
#include "services/hotkeys/hot_key_util.h"
#include "settings/hive_util.h"
#include "support/fake_hot_key_facility.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>

using Mods = QList<KeyModifier>;
// Lets a list of modifiers be used as a column type in the data tables.
Q_DECLARE_METATYPE(Mods)

class TestHotKeyUtil : public QObject {
    Q_OBJECT

    FakeHotKeyFacility* facility = nullptr;
    // Made anew in init() and deleted in cleanup(), like the facility. Its list of calls shows
    // what the boss key did.
    FakeWindowPort* window = nullptr;
    // Filled by recorder(). Sync presses do not arrive here; they reach the sync starter and are
    // counted in syncs.
    QList<EditorHotKeyCall> calls;
    int syncs = 0;

    HotKeyUtil& util() { return HotKeyUtil::instance(); }
    HotKeyUtil::EditorHotKeyHandler recorder() {
        return [this](const EditorHotKeyCall& call) { calls << call; };
    }
    // Keeps the order of registration and any duplicates, so a comparison also notices a key that
    // was registered twice.
    QStringList registeredForms() const {
        QStringList out;
        for (const auto& k : facility->registeredHotKeyList())
            out << HotKeyUtil::hotKeyDesc(k);
        return out;
    }

private Q_SLOTS:
    void init() {
        const QString folder = QDir::tempPath() + QStringLiteral("/hotkeys_hive");
        // Removes what an earlier test or run stored; leftover bindings would replace the defaults
        // that most tests count on.
        QDir(folder).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        facility = new FakeHotKeyFacility;
        window = new FakeWindowPort;
        util().setFacility(facility);
        util().setSyncStarter([this] { ++syncs; });
        // recordingSilencesEveryHandler() leaves recording switched on, which would mute the
        // presses of later tests.
        util().setRecording(false);
        calls.clear();
        syncs = 0;
    }
    void cleanup() {
        // The order matters: keys are unregistered while the facility is still connected, then it
        // is disconnected, and after that it is deleted.
        util().unregisterAll();
        util().setFacility(nullptr);
        util().setSyncStarter({});
        delete window;
        delete facility;
        HiveUtil::close();
    }

    void registersEditorKeysOnEmptyStore_data() {
        QTest::addColumn<int>("phrases");
        QTest::addColumn<QStringList>("digits");
        QTest::newRow("none") << 0 << QStringList{};
        QTest::newRow("three") << 3 << QStringList{"1", "2", "3"};
        QTest::newRow("ten") << 10 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
        // There are ten digit keys, so 14 phrases get no more keys than ten do. The tenth phrase
        // uses 0, which therefore comes last.
        QTest::newRow("more than ten") << 14 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    }
    void registersEditorKeysOnEmptyStore() {
        QFETCH(int, phrases);
        QFETCH(QStringList, digits);
        util().registerEditorHotKey(phrases, recorder());
        // The eight fixed editor keys in the order they are registered; phrase keys follow, so ten
        // phrases give 18 keys. Tab is the one default here without a modifier.
        QStringList expected = {"Ctrl + S", "Ctrl + Z",     "Ctrl + Y", "⇥",
                                "Ctrl + F", "Ctrl + ⇧ + F", "Ctrl + L", "Ctrl + K"};
        for (const QString& d : digits)
            expected << QStringLiteral("Ctrl + ") + d;
        QCOMPARE(registeredForms(), expected);
        // Registering again (a new phrase list) replaces the keys instead of adding to them.
        util().registerEditorHotKey(phrases, recorder());
        QCOMPARE(registeredForms(), expected);
        util().unregisterEditor();
        QVERIFY(facility->registeredHotKeyList().isEmpty());
    }

    // Each row presses one key after registering ten phrases, on the default bindings.
    void dispatchesPresses_data() {
        QTest::addColumn<QString>("keyCode");
        QTest::addColumn<Mods>("mods");
        QTest::addColumn<QString>("expected"); // the calls as "t:<type>" / "q:<index>", "sync" for a sync
        using K = KeyModifier;
        QTest::newRow("undo") << "keyZ" << Mods{K::control} << "t:undo";
        QTest::newRow("indent") << "tab" << Mods{} << "t:intent";
        QTest::newRow("sync") << "keyS" << Mods{K::control} << "sync";
        QTest::newRow("full book search") << "keyF" << Mods{K::control, K::shift} << "t:fullBookFindReplace";
        QTest::newRow("immersive") << "keyK" << Mods{K::control} << "t:immersiveMode";
        QTest::newRow("phrase 1") << "digit1" << Mods{K::control} << "q:0";
        // Digit 0 stands for the tenth phrase, and indexes start at 0, so it reports 9 and not -1
        // or 0.
        QTest::newRow("phrase 10") << "digit0" << Mods{K::control} << "q:9";
        QTest::newRow("unregistered") << "keyQ" << Mods{K::control} << "";
    }
    void dispatchesPresses() {
        QFETCH(QString, keyCode);
        QFETCH(Mods, mods);
        QFETCH(QString, expected);
        util().registerEditorHotKey(10, recorder());
        facility->press(keyCode, mods);
        QStringList got;
        // Syncs are written ahead of the calls, so the joined text shows what happened but not the
        // order between the two kinds.
        for (int i = 0; i < syncs; ++i)
            got << QStringLiteral("sync");
        for (const auto& c : calls)
            got << (c.hotKeyType ? QStringLiteral("t:") + HotKeyUtil::typeName(*c.hotKeyType)
                                 : QStringLiteral("q:") + QString::number(*c.quickInputIndex));
        QCOMPARE(got.join(','), expected);
    }

    // Uses one key for each way out: Ctrl + S for the sync starter, Ctrl + Z for the handler and
    // Ctrl + B for the window. All three are registered before recording starts, so it is the
    // recording state that keeps them quiet.
    void recordingSilencesEveryHandler() {
        util().registerGlobalHotKey();
        util().registerEditorHotKey(3, recorder());
        util().setRecording(true);
        facility->press("keyS", {KeyModifier::control});
        facility->press("keyZ", {KeyModifier::control});
        facility->press("keyB", {KeyModifier::control});
        QCOMPARE(syncs, 0);
        QVERIFY(calls.isEmpty());
        QVERIFY(window->calls.isEmpty());
    }

    // When both use Ctrl + B, the boss key wins and the sync key is not registered a second time.
    // One press is then served once, minimises the window and starts no sync.
    void syncKeyEqualToBossKeyOnlyTogglesTheWindow() {
        HotKeyUtil::setHotKey(HotKey::create("keyB", {KeyModifier::control}), HotKeyType::sync);
        util().registerGlobalHotKey();
        util().registerEditorHotKey(0, recorder());
        QCOMPARE(registeredForms().count("Ctrl + B"), 1);
        QCOMPARE(facility->press("keyB", {KeyModifier::control}), 1);
        QCOMPARE(syncs, 0);
        QCOMPARE(window->calls, QStringList{"minimize"});
        // Dropping the editor keys leaves the boss key in place.
        util().unregisterEditor();
        QCOMPARE(registeredForms(), QStringList{"Ctrl + B"});
    }

    // With Alt stored, Ctrl + 2 matches nothing and press() gives 0, while Alt + 2 reports index
    // 1, the second phrase.
    void phraseKeysFollowTheStoredModifier() {
        HotKeyUtil::setQuickInputKeyModifier(KeyModifier::alt);
        util().registerEditorHotKey(3, recorder());
        QCOMPARE(facility->press("digit2", {KeyModifier::control}), 0);
        QVERIFY(calls.isEmpty());
        facility->press("digit2", {KeyModifier::alt});
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().quickInputIndex, std::optional<int>(1));
    }

    // Unlike the clash with the boss key, two editor types on the same key both stay active. One
    // press gives two calls, undo before format, the order in which they are registered.
    void keyEqualToTwoTypesServesBoth() {
        HotKeyUtil::setHotKey(HotKey::create("keyZ", {KeyModifier::control}), HotKeyType::format);
        util().registerEditorHotKey(0, recorder());
        facility->press("keyZ", {KeyModifier::control});
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).hotKeyType, std::optional(HotKeyType::undo));
        QCOMPARE(calls.at(1).hotKeyType, std::optional(HotKeyType::format));
    }

    void bossKeyMinimisesThenRestores() {
        util().registerGlobalHotKey();
        // The second registration must replace the first; otherwise the list below would hold Ctrl
        // + B twice.
        util().registerGlobalHotKey();
        QCOMPARE(registeredForms(), QStringList{"Ctrl + B"});
        facility->press("keyB", {KeyModifier::control});
        facility->press("keyB", {KeyModifier::control});
        QCOMPARE(window->calls, (QStringList{"minimize", "restore"}));
    }

    // Damaged entries fall back as a whole to the default Ctrl + L: a valid keyP is not kept when
    // its modifier is unknown or absent. An unknown scope is the exception, since the key stays
    // Alt + P and just the scope falls back to one that is not inapp.
    void storedFormFallsBackToTheDefault_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("inapp");
        QTest::newRow("absent") << QString() << "Ctrl + L" << false;
        QTest::newRow("bad json") << "{\"keyCode\":"
                                  << "Ctrl + L" << false;
        QTest::newRow("array") << "[1,2]"
                               << "Ctrl + L" << false;
        QTest::newRow("unknown key") << R"({"keyCode":"keyÄ","modifiers":["control"]})"
                                     << "Ctrl + L" << false;
        QTest::newRow("unknown modifier") << R"({"keyCode":"keyP","modifiers":["hyper"]})"
                                          << "Ctrl + L" << false;
        QTest::newRow("no modifier") << R"({"keyCode":"keyP","modifiers":[]})"
                                     << "Ctrl + L" << false;
        QTest::newRow("unknown scope") << R"({"keyCode":"keyP","modifiers":["alt"],"scope":"x"})"
                                       << "Alt + P" << false;
        QTest::newRow("inapp") << R"({"keyCode":"f5","modifiers":["meta"],"scope":"inapp"})"
                               << "⊞ + F5" << true;
    }
    void storedFormFallsBackToTheDefault() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, inapp);
        // A null string means that nothing is written, so the "absent" row really reads a missing
        // entry and not an empty one.
        if (!stored.isNull())
            HiveUtil::setString(QStringLiteral("hotkey_format"), stored);
        const HotKey key = HotKeyUtil::getHotKey(HotKeyType::format);
        QCOMPARE(HotKeyUtil::hotKeyDesc(key), expected);
        QCOMPARE(key.scope == HotKeyScope::inapp, inapp);
        // None of the stored texts has an identifier, so getHotKey() has to supply one, for a
        // default key as well as for a parsed one.
        QVERIFY(!key.identifier.isEmpty());
    }

    // Fixes the stored text exactly, including the order of its fields, and then reads it back.
    // The identifier must survive the trip instead of being made anew.
    void storedFormRoundTrips() {
        const HotKey key =
            HotKey::create("keyP", {KeyModifier::control, KeyModifier::alt}, HotKeyScope::inapp);
        HotKeyUtil::setHotKey(key, HotKeyType::fullBookFindReplace);
        const QString expected = QStringLiteral("{\"keyCode\":\"keyP\",\"modifiers\":[\"control\",\"alt\"],"
                                                "\"identifier\":\"%1\",\"scope\":\"inapp\"}")
                                     .arg(key.identifier);
        QCOMPARE(HiveUtil::getString("hotkey_fullBookFindReplace"), expected);
        const HotKey back = HotKeyUtil::getHotKey(HotKeyType::fullBookFindReplace);
        QCOMPARE(back.identifier, key.identifier);
        QVERIFY(HotKeyUtil::isSameHotKey(back, key));
        // The phrase modifier is stored as a bare word, not as JSON, and an unknown word gives
        // Control.
        HiveUtil::setString(HotKeyUtil::quickInputModifierKey, "hyper");
        QCOMPARE(HotKeyUtil::getQuickInputKeyModifier(), KeyModifier::control);
    }
};

QUILL_TEST_MAIN(TestHotKeyUtil)
#include "tst_hot_key_util.moc"
