/*
 * Drives the editor's theme setting list with mouse events and direct calls, and checks what it
 * writes to the configuration, which marks its cells show and which toasts appear. init() builds a
 * new dialog host and config logic for each test, and makeList() puts a list on that host. The
 * colour picker, the crop step and the file dialog are fakes: they log what they were asked and
 * reply from the fixture's optional answers, where an empty one plays a cancelled dialog. A test
 * therefore sets its answers first, then taps a cell or calls the list, then compares config,
 * params and logs. Picture work finishes later on worker threads, so those checks poll.
 */
#include "appearance/hud_util.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/settings/color_selector_item.h"
#include "pages/book/widgets/settings/editor_theme_setting_list.h"
#include "pages/book/widgets/settings/image_selector_item.h"
#include "pages/book/widgets/settings/setting_items.h"
#include "platform/file_picker.h"
#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/fake_wake_lock.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

#include <QBuffer>
#include <QHash>
#include <QTemporaryDir>

using Selection = EditorThemeSettingList::Selection;

namespace {
// Pictures are decoded, written and listed on worker threads: on a loaded machine with the
// sanitizers on, that can take longer than QTRY's five seconds.
constexpr int workerWaitMs = 30'000;
// PNG is lossless, so a decoded copy keeps the exact size and colour. The buffer writes straight
// into `bytes`, which is declared first so that it outlives the buffer.
QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The event goes to `w` itself, without looking up a child at that point, so the item's own hit
// test decides which cell was meant. The cell centres are fractional and get rounded here.
void click(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(w, button, {}, at.toPoint());
}

// Keeps a picture of the view for a person to look at when QUILL_GRAB_DIR names a folder.
void keepGrab(const QImage& image, const QString& name) {
    // An unset variable reads as empty, so ordinary runs write nothing. The result of the save is
    // ignored: a folder that cannot be written does not fail a test.
    const QString dir = qEnvironmentVariable("QUILL_GRAB_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name);
}

// Taps the row of the open popover menu that reads `text`; false when there is none.
bool tapMenuRow(const OverlayHost& host, const QString& text) {
    QWidget* menu = host.topDialogContent();
    if (!menu)
        return false;
    // Rows are matched by their whole accessible name, so a changed menu label makes this return
    // false rather than tap a neighbour.
    for (auto* row : menu->findChildren<MouseHover*>())
        if (row->accessibleName() == text) {
            // Returns right after the click: the row's action may close the menu, and the
            // remaining pointers in the list could then dangle.
            QTest::mouseClick(row, Qt::LeftButton);
            return true;
        }
    return false;
}
// The named stand-ins over an item's painted cells, by name (shown ones only).
QHash<QString, QRect> namedCells(QWidget* item) {
    QHash<QString, QRect> out;
    for (QWidget* part : item->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!part->isHidden() && part->testAttribute(Qt::WA_TransparentForMouseEvents) &&
            !part->accessibleName().isEmpty())
            out.insert(part->accessibleName(), part->geometry());
    return out;
}
} // namespace

class TestEditorThemeSettingList : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    std::unique_ptr<EditorConfigLogic> config;
    FakeWakeLock wakeLock;
    QStringList toasts;
    // What the fakes are asked and answer.
    QList<QColor> pickerStarts;
    std::optional<QColor> pickerAnswer;
    std::optional<QString> fileAnswer;
    int filePicks = 0;
    QList<QByteArray> cropInputs;
    std::optional<QByteArray> cropAnswer;

    // The fakes read the answers when they are called, not when the list is built, so a test may
    // change an answer between two taps. They call `done` before returning, so a colour pick is
    // complete as soon as the list's method comes back.
    EditorThemeSettingList* makeList() {
        EditorThemeSettingList::Pickers pickers;
        pickers.color = [this](QColor start, std::function<void(QColor)> done) {
            pickerStarts << start;
            if (pickerAnswer)
                done(*pickerAnswer);
        };
        pickers.crop = [this](QByteArray bytes, std::function<void(QByteArray)> done) {
            cropInputs << bytes;
            if (cropAnswer)
                done(*cropAnswer);
        };
        // The host's content widget is the parent and owns the list; tests must not delete the
        // pointer they get.
        auto* list = new EditorThemeSettingList(config.get(), host->content(), std::move(pickers));
        list->setFixedWidth(250);
        list->show();
        // The list is sized by hand because no layout does it here. heightForWidth() gives -1 or 0
        // when a widget has no such rule, and then the size hint is used.
        list->resize(250,
                     list->heightForWidth(250) > 0 ? list->heightForWidth(250) : list->sizeHint().height());
        // Lets pending layout work run, so that the cell rectangles are final before a test clicks
        // on them.
        QApplication::processEvents();
        return list;
    }

private Q_SLOTS:
    // Runs before every test and every data row. Qt Test uses one fixture object for them all, so
    // the logs and answers have to be emptied by hand or they would carry over.
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("theme_list"));
        QVERIFY(host);
        // Toasts reach the tests by this route: HUDUtil gets the host as its presenter, and the
        // host's signal below fills `toasts` in order.
        HUDUtil::setPresenter(host.get());
        toasts.clear();
        connect(host.get(), &OverlayHost::toastShown, this, [this](const QString& t) { toasts << t; });
        config = std::make_unique<EditorConfigLogic>();
        config->onInit();
        pickerStarts.clear();
        pickerAnswer.reset();
        fileAnswer.reset();
        filePicks = 0;
        cropInputs.clear();
        cropAnswer.reset();
        FilePicker::setOpen([this](QString label, QStringList ext) -> QCoro::Task<std::optional<QString>> {
            ++filePicks;
            // A failed QCOMPARE leaves its function with a plain return, which a coroutine does
            // not allow. The checks therefore sit in an inner lambda: a mismatch is recorded and
            // the pick still goes on.
            [&] {
                QCOMPARE(label, QStringLiteral("image"));
                QCOMPARE(ext, (QStringList{"png", "jpeg", "jpg"}));
            }();
            std::optional<QString> answer = fileAnswer; // co_return moves from what it names
            co_return answer;
        });
    }
    void cleanup() {
        // The fake captured this fixture, so it is taken out again before the rest is torn down.
        FilePicker::setOpen({});
        config.reset();
        // Cleared while the host still exists, so HUDUtil is never left holding a pointer to a
        // destroyed host.
        HUDUtil::setPresenter(nullptr);
        host.reset();
        // The store is closed before the data folder is deleted, so that it is not still in use
        // while its folder goes, and the next test does not find files from this one.
        HiveUtil::close();
        QDir(FileUtil::rootPath()).removeRecursively();
    }

    // `applied` is the index in force and `inUse` says whether it points into the own list. With 2
    // applied, removing 0 shifts the same entry down to 1, removing 4 leaves 2, and removing 2
    // itself falls back to preset 0. When the own list is not in use the index belongs to the
    // presets, so no removal may move it.
    void removalIndexTable_data() {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("inUseAfter");
        QTest::addColumn<int>("appliedAfter");
        QTest::newRow("the applied one: first preset") << true << 2 << 2 << false << 0;
        QTest::newRow("an earlier one: index down") << true << 2 << 0 << true << 1;
        QTest::newRow("a later one: unchanged") << true << 2 << 4 << true << 2;
        QTest::newRow("own list not in use") << false << 3 << 3 << false << 3;
        QTest::newRow("not in use, earlier") << false << 3 << 0 << false << 3;
    }
    void removalIndexTable() {
        QFETCH(bool, inUse);
        QFETCH(int, applied);
        QFETCH(int, removed);
        QFETCH(bool, inUseAfter);
        QFETCH(int, appliedAfter);
        // The pure rule is checked first; the rest of the test shows that the list applies the
        // same rule to config.
        QCOMPARE(EditorThemeSettingList::selectionAfterRemoval({inUse, applied}, removed),
                 (Selection{inUseAfter, appliedAfter}));

        // The same through the list, for own colours and for own pictures.
        auto* list = makeList();
        // Five distinct entries make the indexes 0 to 4 valid. The selection is set only after the
        // adds, so it does not matter what adding does to it.
        for (int i = 0; i < 5; ++i)
            config->addDiyFontColor(QColor::fromRgb(0x10 * i, 0, 0));
        config->setIsFontUseDIYColor(inUse);
        config->setFontColorIndex(applied);
        list->removeDiyFontColor(removed);
        QCOMPARE(config->diyFontColorList().size(), 4);
        QCOMPARE(config->isFontUseDIYColor(), inUseAfter);
        QCOMPARE(config->fontColorIndex(), appliedAfter);

        const QStringList pictures{"quill_images/a.png", "quill_images/b.png", "quill_images/c.png",
                                   "quill_images/d.png", "quill_images/e.png"};
        for (const QString& p : pictures)
            config->addDiyBgImage(p);
        // Background types, as the tap tests show: 0 is a plain colour, 1 a built-in picture, 2 an
        // own picture. A case that is not in use therefore starts from type 1.
        config->setBgType(inUse ? 2 : 1);
        config->setBgIndex(applied);
        list->removeDiyBgImage(removed);
        QCOMPARE(config->diyBgImageNameList().size(), 4);
        // Three outcomes: still in use stays 2, the applied picture removed falls to the plain
        // colours at 0, and a built-in picture stays 1.
        QCOMPARE(config->bgType(), inUseAfter ? 2 : (inUse ? 0 : 1));
        QCOMPARE(config->bgIndex(), appliedAfter);
        // The size alone would not show which entry went, so the removed name is checked too.
        QVERIFY(!config->diyBgImageNameList().contains(pictures[removed]));
    }

    void selectionMarksAndTapOrder() {
        auto* list = makeList();
        ColorSelectorItem* font = list->fontColorItem();
        // The slider works in percent while config holds a fraction, so 0.3 appears as 30.
        QCOMPARE(list->opacitySlider()->value(), 30.0); // first-run 0.3
        QCOMPARE(font->params().selectedPresetIndex, 0);
        // Here -1 inside the optional means that no own colour carries the mark.
        QCOMPARE(font->params().selectedOwnIndex, std::optional<int>(-1));
        QCOMPARE(list->bgColorItem()->params().selectedPresetIndex, 0);
        QCOMPARE(list->bgImageItem()->params().selectedIndex, -1);
        QCOMPARE(list->diyBgImageItem()->params().selectedIndex, -1);

        // Each tap: the list flag first, then the index; each setter announces.
        config->addDiyFontColor(QColor(0x12, 0x34, 0x56));
        QList<std::pair<bool, int>> seen;
        connect(config.get(), &EditorConfigLogic::changed, this, [&] {
            seen << std::pair{config->isFontUseDIYColor(), config->fontColorIndex()};
        });
        // Starting from index 5 makes the two steps of a tap distinguishable: the flag changes
        // first and gives {true, 5}, then the index gives {true, 0}. The announcement made by this
        // line itself is dropped by the clear below.
        config->setFontColorIndex(5);
        seen.clear();
        // Own cell 0 is the add cell, so cell 1 holds own colour 0.
        click(font, font->ownCellRect(1).center());
        QCOMPARE(seen, (QList<std::pair<bool, int>>{{true, 5}, {true, 0}}));
        QCOMPARE(font->params().selectedOwnIndex, std::optional<int>(0));
        QCOMPARE(font->params().selectedPresetIndex, -1);
        QCOMPARE(config->currentFontColor(), QColor(0x12, 0x34, 0x56));
        seen.clear();
        click(font, font->presetCellRect(3).center());
        // The reverse tap has the same order: for one announcement the old own index 0 is read as
        // a preset, then 3 arrives.
        QCOMPARE(seen, (QList<std::pair<bool, int>>{{false, 0}, {false, 3}}));
        QCOMPARE(config->diyFontColorList().size(), 1); // the own colour stays

        // Colours and pictures share one type and one index, so applying a picture has to clear
        // the mark in the colour grid as well.
        click(list->bgImageItem(), list->bgImageItem()->cellRect(2).center());
        QCOMPARE(std::pair(config->bgType(), config->bgIndex()), std::pair(1, 2));
        QCOMPARE(list->bgImageItem()->params().selectedIndex, 2);
        QCOMPARE(list->bgColorItem()->params().selectedPresetIndex, -1);
        click(list->bgColorItem(), list->bgColorItem()->presetCellRect(13).center());
        QCOMPARE(std::pair(config->bgType(), config->bgIndex()), std::pair(0, 13));

        // The opacity row reports every movement.
        SettingSlider* slider = list->opacitySlider();
        // The ends of the track are hit 6 px in from the widget's edges: the press at x = 6 must
        // give exactly 0.0, and the move to width - 6 exactly 1.0.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(6, 5));
        QCOMPARE(config->adjustableSidebarOpacity(), 0.0);
        // Built by hand to look like a drag: no button changed during the move, but the left one
        // is held. The value is checked before the release, which shows that config follows the
        // movement and not just its end.
        QMouseEvent move(QEvent::MouseMove, QPointF(slider->width() - 6, 5),
                         slider->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &move);
        QCOMPARE(config->adjustableSidebarOpacity(), 1.0);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 6, 5));
    }

    // Takes one item through three states: no own list, an empty own list, and one with two
    // colours. The cell counts, the height and the callbacks must follow the params each time.
    void colorSelectorCells() {
        QList<int> presets, owns, deletes;
        int adds = 0;
        ColorSelectorItem::Params p;
        p.title = QStringLiteral("颜色");
        p.presetColors = EditorConfigLogic::bgColorList();
        p.onPresetTap = [&](int i) { presets << i; };
        auto* item = new ColorSelectorItem(p, host->content());
        item->setFixedWidth(220);
        item->show();
        // Without an own list: one grid.
        QVERIFY(!item->presetCellRect(13).isEmpty());
        // An empty rectangle means that there is no such cell. The 14 preset colours fill cells 0
        // to 13, so 14 is the first one past the end.
        QVERIFY(item->presetCellRect(14).isEmpty());
        QVERIFY(item->ownCellRect(0).isEmpty());
        const int oneGrid = item->heightForWidth(220);
        // An empty own list: the add cell alone.
        p.ownColors = QStringList();
        p.onOwnTap = [&](int i) { owns << i; };
        p.onAdd = [&] { ++adds; };
        p.onDelete = [&](int i) { deletes << i; };
        item->setParams(p);
        QVERIFY(!item->ownCellRect(0).isEmpty());
        QVERIFY(item->ownCellRect(1).isEmpty());
        // The add cell needs room below the presets, so even an empty own list makes the item
        // taller than having none.
        QVERIFY(item->heightForWidth(220) > oneGrid);
        p.ownColors = QStringList{"0xff102030", "0xff405060"};
        item->setParams(p);
        // Nothing lays this item out, so its height has to be set again after the params change,
        // or the lower cells could fall outside the widget.
        item->setFixedHeight(item->heightForWidth(220));
        click(item, item->ownCellRect(0).center());
        // Own cell 2 reports index 1, as the add cell takes the first place; preset cells report
        // their own number.
        click(item, item->ownCellRect(2).center());
        click(item, item->presetCellRect(8).center());
        QCOMPARE(adds, 1);
        QCOMPARE(owns, QList<int>{1});
        QCOMPARE(presets, QList<int>{8});
        // Right-click: no menu on presets or the add cell; "删除颜色" on an own colour.
        click(item, item->presetCellRect(0).center(), Qt::RightButton);
        click(item, item->ownCellRect(0).center(), Qt::RightButton);
        QCOMPARE(host->dialogCount(), 0);
        click(item, item->ownCellRect(2).center(), Qt::RightButton);
        QCOMPARE(host->dialogCount(), 1);
        QVERIFY(tapMenuRow(*host, QStringLiteral("删除颜色")));
        // The delete callback may come after the click has returned, so it is polled for. By then
        // the menu must be closed.
        QTRY_COMPARE(deletes, QList<int>{1});
        QCOMPARE(host->dialogCount(), 0);
        // The offset once more as a plain rule: cell 3 minus the add cell is own colour 2.
        QCOMPARE(ColorSelectorItem::ownIndexOfCell(3), 2);
        QVERIFY(ColorSelectorItem::isAddCell(0));
    }

    // Covers own pictures, where cell 0 adds and a listed file may be missing, then turns the same
    // item into a built-in list, which has neither an add cell nor a menu.
    void imageSelectorCells() {
        QVERIFY(FileUtil::saveFileToSandBox(pngOf({60, 40}, Qt::green), QStringLiteral("here.png"),
                                            QStringLiteral("quill_images"))
                    .ok());
        QList<int> taps;
        int adds = 0;
        ImageSelectorItem::Params p;
        p.title = QStringLiteral("自定义背景（最多3个，右键删除）");
        p.ownImages = true;
        // The missing file comes first on purpose: it must keep its cell, or the index of the
        // picture after it would shift and a tap would apply the wrong one.
        p.images = QStringList{"quill_images/gone.png", "quill_images/here.png"};
        p.selectedIndex = 0;
        p.onTap = [&](int i) { taps << i; };
        p.onAdd = [&] { ++adds; };
        // Deletes go into the same log as taps, moved up by 100, so one list shows both the kind
        // and the order. Deleting picture 0 is logged as 100.
        p.onDelete = [&](int i) { taps << 100 + i; };
        auto* item = new ImageSelectorItem(p, host->content());
        item->setFixedWidth(220);
        item->setFixedHeight(item->heightForWidth(220));
        item->show();
        // A cell that is still loading could not be told from one whose file is missing, so the
        // null checks below have to wait for this.
        QTRY_VERIFY_WITH_TIMEOUT(item->isSettled(), workerWaitMs);
        QVERIFY(!item->cellImage(0).isNull()); // the add cell
        QVERIFY(item->cellImage(1).isNull());  // missing file: an empty cell
        QCOMPARE(item->cellImage(2).size(), QSize(60, 40));
        QVERIFY(item->cellRect(3).isEmpty());
        click(item, item->cellRect(0).center());
        // A missing picture still answers a tap, with index 0; cell 2 gives index 1.
        click(item, item->cellRect(1).center());
        click(item, item->cellRect(2).center());
        QCOMPARE(adds, 1);
        QCOMPARE(taps, (QList<int>{0, 1}));
        // The missing one can be deleted through its menu.
        click(item, item->cellRect(0).center(), Qt::RightButton); // the add cell has no menu
        QCOMPARE(host->dialogCount(), 0);
        click(item, item->cellRect(1).center(), Qt::RightButton);
        QCOMPARE(host->dialogCount(), 1);
        QVERIFY(tapMenuRow(*host, QStringLiteral("删除图片")));
        QTRY_COMPARE(taps, (QList<int>{0, 1, 100}));
        // The first argument says whether the list holds own pictures: then cell 3 is picture 2,
        // otherwise cells and pictures share their numbers.
        QCOMPARE(ImageSelectorItem::imageIndexOfCell(true, 3), 2);
        QCOMPARE(ImageSelectorItem::imageIndexOfCell(false, 3), 3);
        QVERIFY(ImageSelectorItem::isAddCell(true, 0));
        QVERIFY(!ImageSelectorItem::isAddCell(false, 0));

        // Built-in assets: no add cell, no menu.
        ImageSelectorItem::Params builtIn;
        builtIn.images = EditorConfigLogic::bgImageList();
        builtIn.onTap = [&](int i) { taps << i; };
        item->setParams(builtIn);
        // Checked without waiting: a built-in picture must be there as soon as the params are set.
        QCOMPARE(item->cellImage(0).isNull(), false);
        item->setFixedHeight(item->heightForWidth(220));
        click(item, item->cellRect(7).center(), Qt::RightButton);
        QCOMPARE(host->dialogCount(), 0);
        click(item, item->cellRect(7).center());
        QCOMPARE(taps.last(), 7);
    }

    // The studio's list asks through the editor page's presenter: its colour picker opens on the
    // presenter's window.
    void presenterPicksTheColour() {
        BookEditorPresenter presenter(host.get());
        // makeList() is not used here, so the fixture's colour fake is not involved and a real
        // dialog has to appear. It is left open; cleanup() takes it down with the host.
        auto* list =
            qobject_cast<EditorThemeSettingList*>(presenter.createThemeList(config.get(), host->content()));
        QVERIFY(list);
        list->selectDiyFontColor();
        QTRY_COMPARE(host->dialogCount(), 1);
    }

    // The cells are painted: each has a named stand-in over it that clicks pass through, so a
    // screen reader reads a colour by its value and a picture by its name.
    void cellsAreNamed() {
        QList<int> presets, owns;
        int adds = 0;
        ColorSelectorItem::Params colours;
        colours.title = QStringLiteral("字体颜色");
        colours.presetColors = QStringList{"0xFF333333", "0xFFF5F5DC"};
        colours.onPresetTap = [&](int i) { presets << i; };
        colours.ownColors = QStringList{"0xff102030", "0x80405060"};
        colours.onOwnTap = [&](int i) { owns << i; };
        colours.onAdd = [&] { ++adds; };
        auto* colourItem = new ColorSelectorItem(colours, host->content());
        colourItem->setFixedWidth(220);
        colourItem->setFixedHeight(colourItem->heightForWidth(220));
        colourItem->show();
        auto cells = namedCells(colourItem);
        // Two presets, the add cell and two own colours make five.
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells.value(QStringLiteral("#333333")), colourItem->presetCellRect(0).toAlignedRect());
        QCOMPARE(cells.value(QStringLiteral("#F5F5DC")), colourItem->presetCellRect(1).toAlignedRect());
        QCOMPARE(cells.value(QStringLiteral("添加颜色")), colourItem->ownCellRect(0).toAlignedRect());
        QCOMPARE(cells.value(QStringLiteral("#102030")), colourItem->ownCellRect(1).toAlignedRect());
        // An opaque colour is named without its alpha. Here the alpha is 0x80, that is 128 of 255
        // or 50.2 percent, which reads as 50%.
        QCOMPARE(cells.value(QStringLiteral("#405060 50%")), colourItem->ownCellRect(2).toAlignedRect());
        QCOMPARE(colourItem->accessibleDescription(), colours.title);
        // A click on a named cell reaches the cell.
        click(colourItem, cells.value(QStringLiteral("#F5F5DC")).center());
        click(colourItem, cells.value(QStringLiteral("#405060 50%")).center());
        click(colourItem, cells.value(QStringLiteral("添加颜色")).center());
        QCOMPARE(presets, QList<int>{1});
        QCOMPARE(owns, QList<int>{1});
        QCOMPARE(adds, 1);
        // Fewer own colours: fewer named cells.
        colours.ownColors = QStringList{"0xff102030"};
        colourItem->setParams(colours);
        QCOMPARE(namedCells(colourItem).size(), 4);

        QList<int> taps;
        ImageSelectorItem::Params pictures;
        pictures.images = EditorConfigLogic::bgImageList();
        pictures.onTap = [&](int i) { taps << i; };
        auto* pictureItem = new ImageSelectorItem(pictures, host->content());
        pictureItem->setFixedWidth(220);
        pictureItem->setFixedHeight(pictureItem->heightForWidth(220));
        pictureItem->show();
        cells = namedCells(pictureItem);
        QCOMPARE(cells.size(), int(pictures.images.size()));
        // The names count from 1 and the cells from 0, so the tap on 背景3 below must report index
        // 2.
        for (int i = 0; i < pictures.images.size(); ++i)
            QCOMPARE(cells.value(QStringLiteral("背景%1").arg(i + 1)),
                     pictureItem->cellRect(i).toAlignedRect());
        click(pictureItem, cells.value(QStringLiteral("背景3")).center());
        QCOMPARE(taps, QList<int>{2});
        pictures.ownImages = true;
        // This test writes no such file: the name comes from the position in the list and does not
        // depend on the picture being readable.
        pictures.images = QStringList{"quill_images/a.png"};
        pictureItem->setParams(pictures);
        cells = namedCells(pictureItem);
        QCOMPARE(cells.keys().size(), 2);
        QCOMPARE(cells.value(QStringLiteral("添加背景图片")), pictureItem->cellRect(0).toAlignedRect());
        QCOMPARE(cells.value(QStringLiteral("自定义背景1")), pictureItem->cellRect(1).toAlignedRect());
    }

    void ownColoursAddUpToSix() {
        auto* list = makeList();
        config->setFontColorIndex(4);
        pickerAnswer = QColor::fromRgba(0x80ABCDEF);
        list->selectDiyFontColor();
        // The picker opens on the colour in force, here preset 4, so the user adjusts it instead
        // of starting afresh.
        QCOMPARE(pickerStarts,
                 QList<QColor>{EditorConfigLogic::parseColor(EditorConfigLogic::fontColorList()[4])});
        // Stored as text, alpha first and in lower case, and applied at once: the flag is set and
        // the index points at the new entry.
        QCOMPARE(config->diyFontColorList(), QStringList{"0x80abcdef"});
        QVERIFY(config->isFontUseDIYColor());
        QCOMPARE(config->fontColorIndex(), 0);
        // The same colour is added five more times: duplicates are kept as separate entries, and
        // the last one, at index 5, is applied.
        for (int i = 0; i < 5; ++i)
            list->selectDiyFontColor();
        QCOMPARE(config->diyFontColorList().size(), 6);
        QCOMPARE(config->fontColorIndex(), 5);
        QVERIFY(toasts.isEmpty());
        // The seventh: the picker is still used, then the toast, and nothing changes.
        config->setFontColorIndex(2);
        pickerAnswer = QColor(Qt::red);
        list->selectDiyFontColor();
        // One opening, five more and the refused one: the limit is checked after the picker has
        // answered, not before it opens.
        QCOMPARE(pickerStarts.size(), 7);
        QCOMPARE(toasts, QStringList{QStringLiteral("自定义字体颜色达到上限")});
        QCOMPARE(config->diyFontColorList().size(), 6);
        QCOMPARE(config->fontColorIndex(), 2);
        // A picker closed without a colour changes nothing.
        pickerAnswer.reset();
        list->selectDiyFontColor();
        QCOMPARE(config->diyFontColorList().size(), 6);
    }

    void ownPictureEndToEnd() {
        // The file name holds the time in milliseconds, so a fixed clock makes the expected path
        // known. The later steps of 1 ms give the next pictures names of their own.
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123));
        auto* list = makeList();
        QTemporaryDir files;
        const QString chosen = files.filePath(QStringLiteral("picked.png"));
        {
            // The inner block closes the file, and so flushes it, before the list is told to read
            // it.
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pngOf({80, 50}, QColor(30, 90, 160)));
        }
        // Cancelled file dialog: nothing.
        list->selectDiyBgImage();
        // A cancelled pick leaves nothing else to wait for; that it had no effect shows further
        // down, where two picks have led to a single crop.
        QTRY_COMPARE_WITH_TIMEOUT(filePicks, 1, workerWaitMs);

        fileAnswer = chosen;
        // Differs from the chosen file in size and colour, so the comparison with the saved file
        // proves that the crop's answer is stored, and not the picture that went into it.
        const QByteArray cropped = pngOf({30, 20}, Qt::yellow); // the crop's answer, whatever it holds
        cropAnswer = cropped;
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(cropInputs.size(), 1, workerWaitMs);
        QVERIFY(cropInputs[0].startsWith("\xFF\xD8")); // re-encoded as JPEG before the crop
        QCOMPARE(QImage::fromData(cropInputs[0]).size(), QSize(80, 50));
        // The loading layer must be gone by the time the crop step is asked, or it would cover it.
        QVERIFY(!host->isLoadingVisible());
        const QString path = QStringLiteral("quill_images/background_1700000000123.png");
        // Listed once the file is written.
        QTRY_COMPARE_WITH_TIMEOUT(config->diyBgImageNameList(), QStringList{path}, workerWaitMs);
        // The cancelled pick, answered before this one, came to nothing.
        QCOMPARE(filePicks, 2);
        QCOMPARE(cropInputs.size(), 1);
        QCOMPARE(config->bgType(), 2);
        QCOMPARE(config->bgIndex(), 0);
        const auto file = FileUtil::getFileFromSandBox(path);
        QVERIFY(file);
        QFile saved(*file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compared byte for byte: the cropped data is written as it came, without a second
        // encoding.
        QCOMPARE(saved.readAll(), cropped);
        QCOMPARE(list->diyBgImageItem()->params().selectedIndex, 0);
        QCOMPARE(list->diyBgImageItem()->params().images, QStringList{path});

        // Up to three; the fourth ends with the toast after the crop, and writes nothing.
        clock.advance(1);
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(cropInputs.size(), 2, workerWaitMs);
        clock.advance(1);
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(cropInputs.size(), 3, workerWaitMs);
        // The write follows the crop, so the third crop request does not yet mean three listed
        // pictures; the list itself has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(config->diyBgImageNameList().size(), 3, workerWaitMs);
        QCOMPARE(config->bgIndex(), 2);
        // Moves the selection away from the newest picture, so that the refused fourth one can be
        // seen to leave it alone.
        config->setBgIndex(1);
        clock.advance(1);
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(cropInputs.size(), 4, workerWaitMs);
        QCOMPARE(toasts, QStringList{QStringLiteral("自定义背景图片达到上限")});
        QCOMPARE(config->diyBgImageNameList().size(), 3);
        QCOMPARE(std::pair(config->bgType(), config->bgIndex()), std::pair(2, 1));
        // Counts the files on disk as well as the list, since a refused picture that was written
        // anyway would stay there unlisted.
        QCOMPARE(QDir(FileUtil::rootPath() + QStringLiteral("/quill_images")).entryList(QDir::Files).size(),
                 3);

        // Deleting the applied picture: white plain background; the file stays.
        list->removeDiyBgImage(1);
        QCOMPARE(std::pair(config->bgType(), config->bgIndex()), std::pair(0, 0));
        QCOMPARE(QDir(FileUtil::rootPath() + QStringLiteral("/quill_images")).entryList(QDir::Files).size(),
                 3);
    }

    void unreadablePictureClosesTheLoadingLayer() {
        auto* list = makeList();
        QTemporaryDir files;
        const QString chosen = files.filePath(QStringLiteral("broken.jpg"));
        {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text starts with the JPEG marker, so the file looks right by its name and its
            // first bytes and fails only when it is decoded.
            f.write("\xFF\xD8 not really a picture");
        }
        fileAnswer = chosen;
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList{QStringLiteral("图片加载失败")}, workerWaitMs);
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(cropInputs.isEmpty());
        // A path with no file behind it must end in the same way as broken data: one more toast,
        // no loading layer and no crop.
        fileAnswer = files.filePath(QStringLiteral("missing.png"));
        list->selectDiyBgImage();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, workerWaitMs);
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(config->diyBgImageNameList().isEmpty());
    }

    // A cropped picture that cannot be written toasts and leaves the list and the background as
    // they were.
    void unwritablePictureIsNotListed() {
        const QString folder = FileUtil::rootPath() + QStringLiteral("/quill_images");
        // Also succeeds when the folder is not there yet, so the test does not depend on who
        // creates it.
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder goes
        }
        // Type 1 differs both from the plain default and from the 2 that a successful add would
        // set, so either change would show.
        config->setBgType(1);
        // Called directly with the crop's result: this step needs only the config, so no list is
        // made and no picker is used.
        EditorThemeSettingList::addCroppedBgImage(config.get(), pngOf({30, 20}, Qt::yellow));
        QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList{QStringLiteral("图片保存失败")}, workerWaitMs);
        QVERIFY(config->diyBgImageNameList().isEmpty());
        QCOMPARE(config->bgType(), 1);
        // Removing it as a file works only while it still is one, so this also shows that the
        // failed save did not replace it.
        QVERIFY(QFile::remove(folder));
    }

    // Sets up one own colour and one built-in picture as applied, renders the list once, and looks
    // for the selection ring in the pixels.
    void looks() {
        QVERIFY(FileUtil::saveFileToSandBox(pngOf({90, 60}, QColor(200, 120, 60)), QStringLiteral("own.png"),
                                            QStringLiteral("quill_images"))
                    .ok());
        config->addDiyFontColor(QColor(0xAE, 0x5A, 0x57));
        config->addDiyFontColor(QColor(0x20, 0x80, 0x40));
        config->setIsFontUseDIYColor(true);
        config->setFontColorIndex(1);
        config->addDiyBgImage(QStringLiteral("quill_images/own.png"));
        config->addDiyBgImage(QStringLiteral("quill_images/missing.png"));
        config->setBgType(1);
        config->setBgIndex(2);
        auto* list = makeList();
        // Own pictures load on worker threads; without this wait the shot could show cells that
        // are still empty.
        QTRY_VERIFY_WITH_TIMEOUT(list->diyBgImageItem()->isSettled(), workerWaitMs);
        const QImage shot = list->grab().toImage();
        keepGrab(shot, QStringLiteral("theme_setting_list.png"));
        // The applied own colour and built-in picture carry the accent ring just outside them.
        // The most accent-like pixel within 3 px outside the top of the cell.
        const auto ringAt = [&](QWidget* item, QRectF cell, bool round) {
            // Cell rectangles are in the item's coordinates and the shot is in the list's, so
            // every sample is moved by this offset.
            const QPoint inList = item->mapTo(list, QPoint(0, 0));
            const double top = round ? cell.center().y() - cell.height() / 2 : cell.top();
            QColor best(Qt::white);
            for (int dy = 0; dy <= 3; ++dy) {
                const QColor c =
                    shot.pixelColor(QPoint(int(cell.center().x()), int(std::floor(top)) - dy) + inList);
                // Blue minus red measures how close a pixel is to the accent. The search starts
                // from white, where it is 0, so only a bluer pixel can replace it, and greys never
                // do.
                if (c.blue() - c.red() > best.blue() - best.red())
                    best = c;
            }
            return best;
        };
        // Own cell 2 is own colour 1, as the add cell comes first; the built-in pictures below
        // have no such offset, so cell 2 is index 2.
        const QColor ownRing = ringAt(list->fontColorItem(), list->fontColorItem()->ownCellRect(2), true);
        QVERIFY2(ownRing.blue() > 200 && ownRing.red() < 120, qPrintable(ownRing.name()));
        const QColor imageRing = ringAt(list->bgImageItem(), list->bgImageItem()->cellRect(2), false);
        QVERIFY2(imageRing.blue() > 200 && imageRing.red() < 120, qPrintable(imageRing.name()));
        // The counter-check: a neighbour without the mark must fail the same test, or the ring
        // checks would prove nothing.
        const QColor unselected = ringAt(list->bgImageItem(), list->bgImageItem()->cellRect(1), false);
        QVERIFY2(unselected.blue() < 200 || unselected.red() > 120, qPrintable(unselected.name()));
    }
};

QUILL_TEST_MAIN(TestEditorThemeSettingList)
#include "tst_editor_theme_setting_list.moc"
