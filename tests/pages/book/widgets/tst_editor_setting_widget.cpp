/*
 * Drives the settings panels of the book page with simulated mouse and key input and checks both
 * what the rows show and what the configuration stores. Each test builds a panel inside a dialog
 * host, finds its rows by title, operates them, then reads back the configuration logic, the
 * stored settings, the toasts or the recorded sound previews. The controller registry, theme
 * utilities and sound manager are application-wide, so init() prepares them before a test and
 * cleanup() undoes the registry and sound setup after it. Recording doubles take the place of the
 * presenter, the toast display and the sound output where a test needs to see the calls
 * themselves.
 */
#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/settings/editor_font_setting_list.h"
#include "pages/book/widgets/settings/editor_layout_setting_list.h"
#include "pages/book/widgets/settings/editor_more_setting_list.h"
#include "pages/book/widgets/settings/editor_setting_widget.h"
#include "pages/book/widgets/settings/setting_items.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sounds/keyboard_sound_output.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_wake_lock.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/custom_switch.h"
#include "widget/mouse_hover.h"
#include "widget/thin_scroll_bar.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>

namespace {
// Clicks the middle of the widget, so the widget needs its final size first and, if only part of
// it reacts, that part has to cover the centre.
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Delivers one left-button event at the given x, halfway down the widget. sendEvent is
// synchronous, so the effects can be checked as soon as this returns.
void send(QWidget* w, QEvent::Type type, double x) {
    const QPointF pos(x, w->height() / 2.0);
    // Qt reports the buttons still held after the event, so a release carries NoButton while a
    // press or a move carries the left button.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press at the first x, moves to the others, a release at the last.
void slide(QWidget* slider, const QList<double>& xs) {
    // The list must not be empty. With a single position there is no move at all: the press and
    // the release land on the same spot.
    send(slider, QEvent::MouseButtonPress, xs.first());
    for (int i = 1; i < xs.size(); ++i)
        send(slider, QEvent::MouseMove, xs[i]);
    send(slider, QEvent::MouseButtonRelease, xs.last());
}

// Finds a row of the given type by its exact title, searching all descendants, hidden ones
// included. Returns null when no title matches, so a renamed row has to be renamed here as well.
template <typename T>
T* row(QWidget* list, const QString& title) {
    for (T* item : list->findChildren<T*>())
        if (item->title() == title)
            return item;
    return nullptr;
}

// Records each playback as "folder volume rate" instead of making a sound. Whole numbers print
// without decimals, so volume 1.0 at rate 2.0 in folder daziji becomes "daziji 1 2".
class FakeSoundOutput : public KeyboardSoundOutput {
public:
    void play(const QString& folder, const QString&, double volume, double rate) override {
        plays << QStringLiteral("%1 %2 %3").arg(folder).arg(volume).arg(rate);
    }
    QStringList plays;
};
} // namespace

// QtTest runs the private slots as tests and calls init() and cleanup() around each one, and
// around each data row of a test with a _data slot. The helpers panel() and choose() stay outside
// the slots section so that they are not run as tests.
class TestEditorSettingWidget : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    ControllerRegistry& registry = ControllerRegistry::instance();
    // Set again by each init(), because cleanup() resets the registry the logic was put into.
    EditorConfigLogic* config = nullptr;
    FakeWakeLock wakeLock;
    // Shared by all tests of the object, hence the clear() in init().
    FakeSoundOutput sounds;

    // Builds a panel at a fixed 250 by 600 inside the host's content and shows it, so positions
    // computed from its geometry are usable at once. A second call in the same test adds another
    // panel and does not replace the first. Without a presenter, rows that depend on one have
    // nothing to call.
    EditorSettingWidget* panel(FeaturePanelType type, BookEditorPresenter* presenter = nullptr) {
        auto* w = new EditorSettingWidget(type, config, registry.find<RightSidebarLogic>(), presenter,
                                          host->content());
        w->setGeometry(0, 0, 250, 600);
        w->show();
        return w;
    }

    // Opens the drop-down of the item and taps the row.
    void choose(DropdownSelectorItem* item, int rowIndex) {
        // Expects no dialog to be open yet, since the next check waits for a count of exactly one.
        // A failing check in here leaves only this helper; the calling test runs on and usually
        // fails at its next comparison.
        tap(item->valueBox());
        QTRY_VERIFY(host->dialogCount() == 1);
        const auto rows = host->topDialogContent()->findChildren<MouseHover*>();
        // One hover row per value is what makes rowIndex an index into values(); any other hover
        // widget in the dialog would shift the rows.
        QCOMPARE(rows.size(), item->values().size());
        tap(rows.at(rowIndex));
        // Waits until the list has closed, so that the caller's next choose() does not start with
        // the old dialog still counted.
        QTRY_COMPARE(host->dialogCount(), 0);
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("settings-panel-") + QTest::currentTestFunction());
        QVERIFY(host);
        // Zero durations let a test read a switch right after the tap instead of waiting for it.
        CustomSwitch::setDurations(0, 0);
        config = registry.put(new EditorConfigLogic, {}, true);
        registry.put(new RightSidebarLogic);
        // A fixed font list makes the entries in fontChoice() independent of the fonts installed
        // on the machine. It has to be in place before the refresh below, which rebuilds the list
        // from it.
        DesktopFontList::setEnumerator([] { return QStringList{"Arial"}; });
        ThemeUtil::refreshAllFontList();
        KeyboardSoundManager::instance().setOutput(&sounds);
        sounds.plays.clear();
    }
    void cleanup() {
        // The host goes first, while the logics its panels work with are still registered.
        host.reset();
        registry.reset();
        // The sound manager outlives the test, so it must not keep pointing at the recorder, which
        // belongs to this object.
        KeyboardSoundManager::instance().setOutput(nullptr);
        // Carries out pending deleteLater() calls now, for all receivers, so that no widget or
        // logic of this test lingers into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An empty title marks a type that has no settings list. The type travels as an int and is
    // cast back in the test.
    void titleByType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("font") << int(FeaturePanelType::settingFont) << "字体"
                              << "字体加粗";
        QTest::newRow("format") << int(FeaturePanelType::settingFormat) << "排版"
                                << "段落缩进";
        QTest::newRow("more") << int(FeaturePanelType::settingMore) << "更多"
                              << "预估稿费";
        QTest::newRow("search") << int(FeaturePanelType::fullSearch) << ""
                                << "";
        QTest::newRow("none") << int(FeaturePanelType::none) << ""
                              << "";
    }
    // Checks that the widget and the static factory agree on which types have a list: for "search"
    // the panel is still built, but with an empty title and no rows, and createPanel() returns
    // null.
    void titleByType() {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(QString, firstRow);
        auto* w = panel(FeaturePanelType(type));
        QCOMPARE(w->title(), title);
        const auto rows = w->findChildren<SettingRow*>();
        QCOMPARE(rows.isEmpty() ? QString() : rows.first()->title(), firstRow);
        // The created list has no parent, so the unique_ptr deletes it.
        std::unique_ptr<QWidget> created(
            EditorSettingWidget::createPanel(FeaturePanelType(type), config, nullptr, nullptr));
        QCOMPARE(created != nullptr, !title.isEmpty());
    }

    // The theme rows come from the presenter, with the configuration.
    void themeListFromPresenter() {
        // Without a presenter the panel keeps its title but has no list, which is the case checked
        // first.
        auto* w = panel(FeaturePanelType::settingBackground);
        QCOMPARE(w->title(), QStringLiteral("主题"));
        QVERIFY(!w->list());
        RecordingEditorPresenter presenter;
        EditorConfigLogic* given = nullptr;
        // Runs while the panel is being built, so both the list and the captured configuration can
        // be checked directly afterwards.
        presenter.themeList = [&](EditorConfigLogic* c, QWidget* parent) {
            given = c;
            return new QWidget(parent);
        };
        w = panel(FeaturePanelType::settingBackground, &presenter);
        QVERIFY(w->list());
        QCOMPARE(given, config);
    }

    void closeCrossClosesOwnPanel() {
        auto* sidebar = registry.find<RightSidebarLogic>();
        // Opens the type in the sidebar logic first, so that the cross has something to close. The
        // widget built next is tied to that state only through the logic it is given.
        sidebar->togglePanel(FeaturePanelType::settingMore);
        auto* w = panel(FeaturePanelType::settingMore);
        tap(w->closeCross());
        QCOMPARE(sidebar->currentPanelType(), FeaturePanelType::none);
    }

    // A change of the configuration updates the rows in place: the same switch shows the new value.
    void rowsFollowConfigInPlace() {
        auto* w = panel(FeaturePanelType::settingMore);
        auto* clock = row<SwitchItem>(w, QStringLiteral("显示系统时间"));
        // The switch must start on, otherwise the tap would turn it on and the checks below would
        // be reversed.
        QVERIFY(clock && clock->switchControl()->value());
        tap(clock->switchControl());
        QVERIFY(!config->isShowSystemTime());
        QCOMPARE(HiveUtil::getBool(QStringLiteral("isShowSystemTime")), false);
        // Compares pointers: a rebuilt list would also show the right value, but in a new row
        // object, and that would fail here.
        QCOMPARE(row<SwitchItem>(w, QStringLiteral("显示系统时间")), clock);
        QVERIFY(!clock->switchControl()->value());
    }

    // The delayed slider commits once, on release, and only a changed value; the owner's later
    // values do not move it.
    void delayedSlider() {
        QList<double> commits;
        DelayedSliderItem item(QStringLiteral("音量大小"), 50, [&](double v) { commits << v; });
        item.resize(250, 55);
        item.show();
        SettingSlider* s = item.slider();
        const double thumb = s->xOf(50);
        // A press and release on the thumb leaves the value at 50, equal to the owner's, so
        // nothing is committed.
        slide(s, {thumb});
        QCOMPARE(commits, QList<double>{});
        // Passing thumb + 5 on the way must not commit; only the 75 at the release does.
        slide(s, {thumb, thumb + 5, s->xOf(75)});
        QCOMPARE(commits, QList<double>{75});
        // Changes the owner's value only. The slider stays at 75, so the two now differ, which the
        // next release depends on.
        item.setValue(10);
        QCOMPARE(item.internalValue(), 75.0);
        QCOMPARE(s->value(), 75.0);
        slide(s, {s->xOf(75)}); // released where it is: 75 differs from the owner's 10
        QCOMPARE(commits, QList<double>({75, 75}));
        // Unlike setValue(), reset() also moves the slider to the new value.
        item.reset(10);
        QCOMPARE(s->value(), 10.0);
    }

    // The plain slider reports every movement.
    void sliderReportsEveryMove() {
        QList<double> moves;
        SliderItem item(QStringLiteral("t"), 0, [&](double v) { moves << v; });
        item.resize(250, 55);
        item.show();
        SettingSlider* s = item.slider();
        // Four events give three reports: the press at 20, the moves to 40 and 60, and nothing
        // more for the release at 60, where the value is unchanged.
        slide(s, {s->xOf(20), s->xOf(40), s->xOf(60)});
        QCOMPARE(moves, QList<double>({20, 40, 60}));
    }

    // A theme switch reaches the open panel: its rules take the new appearance's colour.
    void rulesFollowTheTheme() {
        using quill_test::awaitTask;
        auto* w = panel(FeaturePanelType::settingFont);
        auto* size = row<DropdownSelectorItem>(w, QStringLiteral("字体大小"));
        // Taken before the switch, as the reference for both comparisons below.
        const QColor light = size->lineColor();
        // Switching the mode is an asynchronous task; the colours are compared only once it has
        // finished.
        awaitTask(ThemeUtil::switchThemeMode());
        QCOMPARE(size->lineColor(), config->adjustableContainerCoverColor());
        QVERIFY(size->lineColor() != light);
        // The theme mode is application-wide, so switching back both tests the return path and
        // leaves the mode as it was for later tests.
        awaitTask(ThemeUtil::switchThemeMode());
        QCOMPARE(size->lineColor(), light);
    }

    // The panel and the drop-down list scroll with the studio's thin bar, without arrow buttons.
    void thinScrollBars() {
        auto* w = panel(FeaturePanelType::settingFont);
        // At a height of 150 the rows no longer fit, which is what brings up the panel's scroll
        // bar.
        w->resize(250, 150);
        auto* size = row<DropdownSelectorItem>(w, QStringLiteral("字体大小"));
        tap(size->valueBox());
        QTRY_COMPARE(host->dialogCount(), 1);
        QScrollBar* list = host->topDialogContent()->findChild<QScrollArea*>()->verticalScrollBar();
        QScrollBar* side = w->findChild<QScrollArea*>()->verticalScrollBar();
        for (QScrollBar* bar : {side, list}) {
            // Layout settles after the event loop has run, so visibility and width are polled
            // rather than read once.
            QTRY_VERIFY(bar->isVisible());
            QTRY_COMPARE(bar->width(), ThinScrollBar::width);
            // QScrollBar's own initStyleOption() is protected, so the option is filled by hand
            // from the bar's public state. The style is then asked for the two arrow areas, and a
            // height of 0 means that no arrow button is laid out.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.pageStep = bar->pageStep();
            option.sliderPosition = bar->value();
            option.subControls = QStyle::SC_All;
            for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
                QCOMPARE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height(), 0);
        }
    }

    void fontListLabels() {
        auto* w = panel(FeaturePanelType::settingFont);
        auto* size = row<DropdownSelectorItem>(w, QStringLiteral("字体大小"));
        auto* rows = row<DropdownSelectorItem>(w, QStringLiteral("行间距设置"));
        auto* words = row<DropdownSelectorItem>(w, QStringLiteral("字间距设置"));
        QCOMPARE(size->values().size(), 30);
        // The size label is the index plus one: index 6 shows "7" and, after the choice below,
        // index 7 shows "8".
        QCOMPARE(size->shownText(), QStringLiteral("7")); // first-run index 6
        QCOMPARE(rows->values().size(), 31);
        // Line spacing runs from 1.0 to 4.0 in steps of 0.1, hence 31 entries: index 10 is 1.0 +
        // 10 × 0.1 = 2.0, and the initial 1.8 is index 8.
        QCOMPARE(rows->values().at(10), QStringLiteral("2.0"));
        QCOMPARE(rows->values().first(), QStringLiteral("1.0"));
        QCOMPARE(rows->values().last(), QStringLiteral("4.0"));
        QCOMPARE(rows->shownText(), QStringLiteral("1.8"));
        QCOMPARE(words->shownText(), QStringLiteral("1.1"));
        for (auto* d : {size, rows, words})
            QCOMPARE(d->listWidth(), 100);

        choose(size, 7);
        QCOMPARE(config->fontSizeIndex(), 7);
        // The label is not the font size: the entry labelled "8" gives a size of 18.
        QCOMPARE(config->contentStyle().fontSize, 18);
        QCOMPARE(size->shownText(), QStringLiteral("8"));
        choose(words, 10);
        // Letter spacing follows the same steps, so index 10 gives 2.0.
        QCOMPARE(config->contentStyle().letterSpacing, 2.0);
    }

    // The font drop-down marks the applied family, or the first entry when none matches; choosing
    // applies the font and makes the configuration announce it.
    void fontChoice() {
        // Set before the panel is built. The family is none of the three entries, which forces the
        // fallback to index 0.
        HiveUtil::setString(ThemeUtil::customFontFamilyKey, QStringLiteral("Uninstalled"));
        auto* w = panel(FeaturePanelType::settingFont);
        auto* font = row<DropdownSelectorItem>(w, QStringLiteral("字体设置"));
        QCOMPARE(font->values(), QStringList({"默认字体", "霞鹜文楷", "Arial"}));
        QCOMPARE(font->selectedIndex(), 0);
        QCOMPARE(font->listWidth(), 150);
        // Created after the panel, so that only announcements caused by the choice are counted.
        QSignalSpy announced(config, &BaseLogic::changed);
        choose(font, 1);
        // What is stored is the family name, not the label shown in the list.
        QCOMPARE(ThemeUtil::customFontFamily(), QStringLiteral("LXGWWenKai"));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(config->contentStyle().fontFamily, QStringLiteral("LXGWWenKai"));
        QCOMPARE(font->shownText(), QStringLiteral("霞鹜文楷"));
    }

    // "字体管理" opens the manager through the page's presenter; a change in it makes the
    // configuration announce itself. Without a presenter the row opens nothing.
    void fontManagerThroughPresenter() {
        tap(row<ArrowItem>(panel(FeaturePanelType::settingFont), QStringLiteral("字体管理")));
        QCOMPARE(host->dialogCount(), 0);
        RecordingEditorPresenter presenter;
        // The same row in a second panel, this time with a presenter. The double opens no dialog;
        // it keeps the change callback it is handed.
        tap(row<ArrowItem>(panel(FeaturePanelType::settingFont, &presenter), QStringLiteral("字体管理")));
        QCOMPARE(presenter.fontManagerChanges.size(), 1);
        QSignalSpy announced(config, &BaseLogic::changed);
        // Calls the recorded callback, as the font manager would after a change. The configuration
        // has to announce itself exactly once.
        presenter.fontManagerChanges.first()();
        QCOMPARE(announced.size(), 1);
    }

    void layoutListLabels() {
        auto* w = panel(FeaturePanelType::settingFormat);
        auto* empty = row<DropdownSelectorItem>(w, QStringLiteral("段落间隔行数"));
        auto* side = row<DropdownSelectorItem>(w, QStringLiteral("正文左右边距"));
        auto* bottom = row<DropdownSelectorItem>(w, QStringLiteral("正文底部间距"));
        // The extra first entry shifts labels against indexes: index 0 is no limit and index 1 is
        // "0" lines.
        QCOMPARE(empty->values(), QStringList({"不限", "0", "1", "2", "3"}));
        QCOMPARE(side->values().size(), 50);
        QCOMPARE(side->values().last(), QStringLiteral("49"));
        // The index is the percentage itself, so 49 and 51 read "49%" and "51%", while 0 and 50
        // carry names in place of a number.
        QCOMPARE(bottom->values().size(), 81);
        QCOMPARE(bottom->values().at(0), QStringLiteral("编辑器底部"));
        QCOMPARE(bottom->values().at(50), QStringLiteral("编辑器中间"));
        QCOMPARE(bottom->values().at(49), QStringLiteral("49%"));
        QCOMPARE(bottom->values().at(51), QStringLiteral("51%"));
        QCOMPARE(empty->listWidth(), 100);
        QCOMPARE(side->listWidth(), 100);
        QCOMPARE(bottom->listWidth(), 155);

        // Indexes are stored, never the values.
        choose(empty, 1);
        QCOMPARE(HiveUtil::getInt(QStringLiteral("emptyRowCountIndex")), 1);
        QCOMPARE(empty->shownText(), QStringLiteral("0"));
        // Goes back to the first entry to show that a stored 0 reads as no limit and not as the
        // label "0".
        choose(empty, 0);
        QCOMPARE(HiveUtil::getInt(QStringLiteral("emptyRowCountIndex")), 0);
        QCOMPARE(empty->shownText(), QStringLiteral("不限"));
        choose(bottom, 50);
        QCOMPARE(config->bottomMarginPercent(), 50);

        auto* indent = row<SwitchItem>(w, QStringLiteral("段落缩进"));
        // The row has to start on for the tap below to switch the indent off.
        QVERIFY(indent->switchControl()->value());
        tap(indent->switchControl());
        QVERIFY(!config->isFormatIntent());
    }

    // The range includes both ends: 0 is accepted and shows as not set, 1000 is accepted, 1000.01
    // and -1 get the range toast. Accepted fees are shown with two decimals.
    void feeParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast"); // "" when accepted
        QTest::addColumn<QString>("shown");
        QTest::newRow("12.5") << "12.5"
                              << ""
                              << "12.50";
        QTest::newRow("0 clears") << "0"
                                  << ""
                                  << "未设置";
        QTest::newRow("1000") << "1000"
                              << ""
                              << "1000.00";
        QTest::newRow("1000.01") << "1000.01" << EditorMoreSettingList::feeRangeToast << "";
        QTest::newRow("-1") << "-1" << EditorMoreSettingList::feeRangeToast << "";
        QTest::newRow(".") << "." << EditorMoreSettingList::invalidFeeToast << "";
        // Qt's number conversion accepts "nan" and "inf" as numbers, so these rows make sure they
        // are refused as invalid text and not treated as a range error.
        QTest::newRow("nan") << "nan" << EditorMoreSettingList::invalidFeeToast << "";
        QTest::newRow("inf") << "inf" << EditorMoreSettingList::invalidFeeToast << "";
        QTest::newRow("-inf") << "-inf" << EditorMoreSettingList::invalidFeeToast << "";
        QTest::newRow("letters") << "12a" << EditorMoreSettingList::invalidFeeToast << "";
    }
    // parseFee() hands back either a number or the toast text. An empty toast column selects the
    // number, which is then formatted by feeText(); for refused texts the shown column is not
    // used.
    void feeParse() {
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QFETCH(QString, shown);
        const auto parsed = EditorMoreSettingList::parseFee(text);
        if (toast.isEmpty())
            QCOMPARE(EditorMoreSettingList::feeText(std::get<double>(parsed)), shown);
        else
            QCOMPARE(std::get<QString>(parsed), toast);
    }

    // The fee row through its dialog: a valid fee is stored and shown, a refused one toasts and
    // changes nothing, and the dialog opens with the current fee.
    void feeDialog() {
        RecordingHud hud;
        // The real presenter on the test's host, so that the dialog actually opens and can be
        // typed into.
        BookEditorPresenter presenter(host.get());
        auto* w = panel(FeaturePanelType::settingMore, &presenter);
        auto* fee = row<ArrowItem>(w, QStringLiteral("预估稿费"));
        QCOMPARE(fee->valueText(), QStringLiteral("未设置"));
        // Enters the text and confirms; the text the dialog opened with.
        auto enter = [&](const QString& text) -> std::optional<QString> {
            // The result keeps two cases apart: nullopt when the dialog did not open or did not
            // close in time, and an empty string when it opened with an empty field.
            tap(fee);
            if (!QTest::qWaitFor([&] { return quill_test::topDialogCard(*host) != nullptr; }))
                return std::nullopt;
            auto* card = quill_test::topDialogCard(*host);
            auto* field = card->findChild<QLineEdit*>();
            const QString before = field->text();
            field->clear();
            // Typed key by key, because QLineEdit applies its input restrictions to typing, while
            // setText() would bypass them.
            QTest::keyClicks(field, text);
            tap(quill_test::dialogButton(card, QStringLiteral("确定")));
            if (!QTest::qWaitFor([&] { return host->dialogCount() == 0; }))
                return std::nullopt;
            return before;
        };
        // No fee is set yet, so the field opens empty.
        QCOMPARE(enter(QStringLiteral("12.5")), std::optional<QString>(QString()));
        QCOMPARE(config->feePer1kWords(), 12.5);
        QCOMPARE(fee->valueText(), QStringLiteral("12.50"));
        // The field opens with the formatted "12.50", not "12.5". The refused fee still closes the
        // dialog, otherwise enter() would return nullopt.
        QCOMPARE(enter(QStringLiteral("1000.01")), std::optional<QString>(QStringLiteral("12.50")));
        QCOMPARE(hud.toasts, QStringList{EditorMoreSettingList::feeRangeToast});
        QCOMPARE(config->feePer1kWords(), 12.5);
        // The field takes digits and one point only.
        QCOMPARE(enter(QStringLiteral("1.2.3")), std::optional<QString>(QStringLiteral("12.50")));
        QCOMPARE(config->feePer1kWords(), 1.23);
    }

    // Every control of a settings panel carries the name a screen reader reads: a row's switch,
    // slider, drop-down box or the row itself (an arrow row) its title, a ruled-line cell the line
    // its icon shows.
    void controlsAreNamed_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("font") << int(FeaturePanelType::settingFont);
        QTest::newRow("format") << int(FeaturePanelType::settingFormat);
        QTest::newRow("more") << int(FeaturePanelType::settingMore);
    }
    // First looks for any interactive widget without a name, then checks that each kind of row
    // uses the right one. Hidden rows are covered too, and a loop over a kind the panel lacks
    // simply does nothing.
    void controlsAreNamed() {
        QFETCH(int, type);
        auto* w = panel(FeaturePanelType(type));
        QStringList unnamed;
        for (QWidget* c : w->findChildren<QWidget*>())
            if ((qobject_cast<MouseHover*>(c) || qobject_cast<QAbstractButton*>(c) ||
                 qobject_cast<SettingSlider*>(c)) &&
                c->accessibleName().isEmpty())
                unnamed << QString::fromLatin1(c->metaObject()->className());
        // The message lists the class names of the unnamed widgets, so a failure shows where to
        // look.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
        for (auto* item : w->findChildren<SwitchItem*>())
            QCOMPARE(item->switchControl()->accessibleName(), item->title());
        for (auto* item : w->findChildren<DropdownSelectorItem*>()) {
            QCOMPARE(item->valueBox()->accessibleName(), item->title());
            // The name of a drop-down says which setting it is; the description has to carry the
            // value currently shown.
            QCOMPARE(item->valueBox()->accessibleDescription(), item->shownText());
        }
        for (auto* item : w->findChildren<SliderItem*>())
            QCOMPARE(item->slider()->accessibleName(), item->title());
        for (auto* item : w->findChildren<DelayedSliderItem*>())
            QCOMPARE(item->slider()->accessibleName(), item->title());
        for (auto* item : w->findChildren<ArrowItem*>())
            QCOMPARE(item->accessibleName(), item->title());
        if (auto* grid = w->findChild<GridLineSelectorItem*>()) {
            QStringList names;
            for (auto* cell : grid->cells())
                names << cell->accessibleName();
            // The order matters as well: cell n of this list is line style n in gridLineToggle().
            QCOMPARE(names, (QStringList{"实线网格", "浅色实线网格", "虚线网格", "浅色虚线网格"}));
        }
    }

    // Style 0 is no line, and cells are numbered from 1. Tapping the current cell clears it, as in
    // 4, tap 4 giving 0; tapping another cell switches straight to it, as in 1, tap 3 giving 3.
    void gridLineToggle_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<int>("stored");
        QTest::newRow("off, tap 1") << 0 << 1 << 1;
        QTest::newRow("1, tap 1 again") << 1 << 1 << 0;
        QTest::newRow("1, tap 3") << 1 << 3 << 3;
        QTest::newRow("4, tap 4 again") << 4 << 4 << 0;
        QTest::newRow("2, tap 4") << 2 << 4 << 4;
    }
    void gridLineToggle() {
        QFETCH(int, current);
        QFETCH(int, tapped);
        QFETCH(int, stored);
        // Set before the panel is built, so that the grid starts from this style.
        config->setUnderlineType(current);
        auto* w = panel(FeaturePanelType::settingMore);
        auto* grid = w->findChild<GridLineSelectorItem*>();
        QCOMPARE(grid->cells().size(), 4);
        // Cells are numbered from 1 in the data but indexed from 0 in the list.
        tap(grid->cells().at(tapped - 1));
        QCOMPARE(config->underlineType(), stored);
        QCOMPARE(grid->selectedStyle(), stored);
    }

    // The sound rows exist only while sounds are on; they start from the stored values, and each
    // change reaches the sound manager with a preview.
    void soundRows() {
        auto* w = panel(FeaturePanelType::settingMore);
        // The rows are found while sounds are still off: they are present but hidden, so the same
        // pointers serve for the whole test.
        auto* sound = row<SwitchItem>(w, QStringLiteral("码字音效"));
        auto* set = row<DropdownSelectorItem>(w, QStringLiteral("音效选择"));
        auto* volume = row<DelayedSliderItem>(w, QStringLiteral("音量大小"));
        auto* rate = row<DelayedSliderItem>(w, QStringLiteral("播放速度"));
        // isVisibleTo() asks about visibility relative to the panel, so a row scrolled out of view
        // still counts as visible.
        QVERIFY(!set->isVisibleTo(w) && !volume->isVisibleTo(w) && !rate->isVisibleTo(w));

        tap(sound->switchControl());
        QVERIFY(config->isEnableKeyboardSound());
        QVERIFY(KeyboardSoundManager::instance().isEnableKeyboardSound());
        QVERIFY(set->isVisibleTo(w) && volume->isVisibleTo(w) && rate->isVisibleTo(w));
        // The sliders use their own scales: volume 100 stands for 1.0, and rate 50 for normal
        // speed, so rate 100 becomes 2.0 below.
        QCOMPARE(volume->slider()->value(), 100.0);
        QCOMPARE(rate->slider()->value(), 50.0);
        QCOMPARE(set->values().size(), 12);
        QCOMPARE(set->shownText(), QStringLiteral("钢琴"));
        QCOMPARE(set->listWidth(), 165);

        choose(set, 5);
        QCOMPARE(config->keyboardSoundSetName(), QStringLiteral("打字机"));
        slide(rate->slider(), {rate->slider()->xOf(50), rate->slider()->xOf(100)});
        QCOMPARE(config->keyboardSoundPlaybackRate(), 2.0);
        slide(volume->slider(), {volume->slider()->xOf(100)}); // released where it started
        QCOMPARE(config->keyboardSoundVolume(), 1.0);
        // Two previews in all: one for the new set at rate 1 and one for the rate change to 2.
        // Switching sounds on and releasing the volume slider where it started add none.
        QCOMPARE(sounds.plays, QStringList({"daziji 1 1", "daziji 1 2"}));

        tap(sound->switchControl());
        QVERIFY(!config->isEnableKeyboardSound());
        QVERIFY(!set->isVisibleTo(w));
    }

    // On Windows 7 the sounds cannot be switched on.
    void soundsRefusedOnWindows7() {
        RecordingHud hud;
        // Built directly rather than through panel(), because the second argument, true, makes the
        // list behave as on Windows 7 whatever system runs the test.
        auto* w = new EditorMoreSettingList(config, true, nullptr, host->content());
        w->setGeometry(0, 0, 250, 600);
        w->show();
        auto* sound = row<SwitchItem>(w, QStringLiteral("码字音效"));
        tap(sound->switchControl());
        QCOMPARE(hud.toasts, QStringList{EditorMoreSettingList::windows7SoundToast});
        QVERIFY(!config->isEnableKeyboardSound());
        // The control itself has to return to off, not only the configuration; otherwise the row
        // would show a state that was refused.
        QVERIFY(!sound->switchControl()->value());
        QVERIFY(!row<DropdownSelectorItem>(w, QStringLiteral("音效选择"))->isVisibleTo(w));
    }

    // A delayed slider that leaves the list and comes back starts from the stored value again.
    void soundRowsComeBackFresh() {
        // Switched on before the panel is built, so that the volume row is shown from the start.
        config->setIsEnableKeyboardSound(true);
        auto* w = panel(FeaturePanelType::settingMore);
        auto* volume = row<DelayedSliderItem>(w, QStringLiteral("音量大小"));
        // Press and move without a release leave the drag open: the slider's internal value is 30
        // while nothing has been committed.
        send(volume->slider(), QEvent::MouseButtonPress, volume->slider()->xOf(100));
        send(volume->slider(), QEvent::MouseMove, volume->slider()->xOf(30));
        QCOMPARE(volume->internalValue(), 30.0);
        // Off and on again hides the row and brings it back in the middle of the drag. The stored
        // volume is still 1.0, so the row has to return at 100.
        config->setIsEnableKeyboardSound(false);
        config->setIsEnableKeyboardSound(true);
        QCOMPARE(volume->internalValue(), 100.0);
        // Ends the drag begun above, so that the press does not stay without its release.
        send(volume->slider(), QEvent::MouseButtonRelease, volume->slider()->xOf(30));
    }
};

// Supplies the entry point for the class. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp; without it the meta-object code would be missing at link time.
QUILL_TEST_MAIN(TestEditorSettingWidget)
#include "tst_editor_setting_widget.moc"
