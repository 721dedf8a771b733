/*
 * Opens the content dialogs against a fake server and checks what a user would read in them.
 * init() starts the shared account fixture, makes the overlay host the HUD presenter, and keeps
 * pointers to the server's content and account so that a test can fill them before it shows a
 * dialog. The tests then wait for a request or a text, and read the visible labels, rows or
 * placeholder. The platform marks and the circular crop are checked directly on images, without a
 * dialog.
 */
#include "platform/file_picker.h"
#include "support/test_env.h"

#include "pages/main/dialogs/activity_notice_dialog.h"
#include "pages/main/dialogs/edit_account_dialog.h"
#include "pages/main/dialogs/edit_device_dialog.h"
#include "pages/main/dialogs/edit_user_dialog.h"
#include "pages/main/dialogs/faq_center_dialog.h"
#include "pages/main/dialogs/task_dialog.h"
#include "platform/device_util.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_content.h"
#include "widget/content_dialog_frame.h"
#include "widget/empty_data_placeholder.h"
#include "widget/settings_list_item_widget.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QBuffer>
#include <QImage>

using json = nlohmann::ordered_json;

// The content dialogs on a real overlay: what they show for the server's answers, and their frame
// (Esc closes them, a click on the mask does not).
class TestContentDialogs : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    std::unique_ptr<OverlayHost> host;
    // Both pointers refer to objects inside the fixture's server. init() sets them anew for each
    // test, and they must not be used after fx.stop().
    FakeContent* content = nullptr;
    FakeAccount* account = nullptr;

    QWidget* top() const { return host->topDialogContent(); }
    // Texts of the labels that would show if the dialog is shown; labels in hidden parts are left
    // out. A dialog must be open, as top() is used unchecked.
    QStringList texts() const {
        QStringList out;
        for (auto* l : top()->findChildren<ThemedLabel*>())
            if (l->isVisibleTo(top()))
                out << l->text();
        return out;
    }
    // False both when the dialog has no placeholder and when its first one is hidden.
    bool placeholderShown() const {
        const auto list = top()->findChildren<EmptyDataPlaceholder*>();
        return !list.isEmpty() && list.first()->isVisibleTo(top());
    }

private Q_SLOTS:
    void initTestCase() { quill_test::AccountFlowFixture::initOnce(QStringLiteral("content_views_hive")); }
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("content_views_host"));
        QVERIFY(host);
        QVERIFY(fx.start());
        // The fixture's own HUD is dropped before the host takes over, so loading layers are seen
        // through host->isLoadingVisible().
        fx.hud.reset();
        HUDUtil::setPresenter(host.get());
        content = &fx.server->addModule<FakeContent>();
        account = &fx.server->accounts().addAccount(QStringLiteral("13812345678"), QStringLiteral("secret1"));
        // A fixed id, so that the device seen by the server does not depend on the machine running
        // the test.
        DeviceUtil::instance().deviceUuid = QStringLiteral("device");
    }
    // The HUD lets go of the host before it is destroyed, and the server is stopped last, after
    // the dialogs that send requests to it.
    void cleanup() {
        HUDUtil::setPresenter(nullptr);
        host.reset();
        fx.stop();
    }

    void emptyListsShowTheirMessage() {
        ActivityNoticeDialog().show(*host);
        QTRY_VERIFY(!fx.server->requestsTo(QStringLiteral("/app/notice/list")).isEmpty());
        // Two waits are needed: the first sees the request go out, the second lets its answer be
        // handled. With the second alone, the check could pass before anything was asked.
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(placeholderShown());
        QTest::keyClick(host.get(), Qt::Key_Escape);
        QTRY_COMPARE(host->dialogCount(), 0);

        // The notices are listed without a session; the tasks are opened only after logging in.
        fx.logIn(*account);
        TaskDialog().show(*host);
        QTRY_VERIFY(!fx.server->requestsTo(QStringLiteral("/app/task/list")).isEmpty());
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(placeholderShown());
    }

    void listsShowTheirEntries() {
        // The time is shown without its seconds: "2024-03-09 08:05:00" becomes "2024年03月09日
        // 08:05".
        content->notices.push_back({{"id", 5}, {"title", "征文"}, {"createdAt", "2024-03-09 08:05:00"}});
        ActivityNoticeDialog().show(*host);
        QTRY_VERIFY(texts().contains(QStringLiteral("2024年03月09日 08:05")));
        QVERIFY(texts().contains(QStringLiteral("征文")));
        QVERIFY(!placeholderShown());
        // The mask does not close it.
        QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(3, 3));
        // The dialog should stay, so there is nothing to poll for; the wait lets a wrongly started
        // closing show itself.
        QTest::qWait(10);
        QCOMPARE(host->dialogCount(), 1);
        QTest::keyClick(host.get(), Qt::Key_Escape);
        QTRY_COMPARE(host->dialogCount(), 0);

        fx.logIn(*account);
        // One task of type "2" brings up the one-time heading alone: a group with no tasks gets no
        // heading. The award of 20 appears inside the reward text.
        content->tasks = json::array({{{"taskName", "签到"},
                                       {"taskType", "2"},
                                       {"awardGold", 20},
                                       {"currentCount", 0},
                                       {"count", 1}}});
        TaskDialog().show(*host);
        QTRY_VERIFY(texts().contains(QStringLiteral("一次性任务")));
        QVERIFY(!texts().contains(QStringLiteral("每日任务")));
        QVERIFY(texts().contains(QStringLiteral("可获得20积分")));
    }

    // The device rows' platform marks come from the assets: each one draws, solid where the mark
    // is and clear around it; Windows cuts its panes out of the screen.
    void devicePlatformMarks_data() {
        // The points are pixels of the 24 by 24 rendering. Pixel (9, 7) is solid in the desktop
        // mark and clear in the Windows one, which is how the cut-out panes are told from a plain
        // screen.
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QPoint>("solid");
        QTest::addColumn<QPoint>("clear");
        QTest::newRow("android") << "device_android" << QPoint(12, 9) << QPoint(8, 11);
        QTest::newRow("desktop") << "device_desktop" << QPoint(9, 7) << QPoint(12, 0);
        QTest::newRow("windows") << "device_windows" << QPoint(4, 10) << QPoint(9, 7);
        QTest::newRow("apple") << "device_apple" << QPoint(8, 13) << QPoint(2, 1);
    }
    void devicePlatformMarks() {
        QFETCH(QString, asset);
        QFETCH(QPoint, solid);
        QFETCH(QPoint, clear);
        const QImage mark =
            SvgAssetWidget::render(QStringLiteral("assets/svgs/%1.svg").arg(asset), 24, Qt::white);
        QCOMPARE(mark.size(), QSize(24, 24));
        // The comparison includes alpha, so a half-covered edge pixel would fail. For the clear
        // point alpha alone matters, as a fully transparent pixel has no visible colour.
        QCOMPARE(mark.pixelColor(solid), QColor(Qt::white));
        QCOMPARE(mark.pixelColor(clear).alpha(), 0);
    }

    // This device is tagged; the rows of the account dialog follow the session's record.
    void accountAndDevices() {
        // Set before logging in, so that the session's record already carries the binding when the
        // dialog reads it.
        account->profile["openQQ"] = true;
        fx.logIn(*account);
        EditDeviceDialog().show(*host);
        QTRY_VERIFY(texts().contains(QStringLiteral("本机")));
        QTest::keyClick(host.get(), Qt::Key_Escape);
        QTRY_COMPARE(host->dialogCount(), 0);

        EditAccountDialog().show(*host);
        QTRY_COMPARE(host->dialogCount(), 1);
        // Each visible row with a value label becomes "value|button", in the order of the child
        // widgets.
        QStringList values;
        for (auto* row : top()->findChildren<SettingsListItemWidget*>())
            if (row->isVisibleTo(top()) && row->valueLabel())
                values << row->valueLabel()->text() + QLatin1Char('|') + row->buttonText();
        // The number 13812345678 keeps its first and last three digits around five stars. The
        // third row has an empty value, hence the leading bar; the bound row comes from openQQ,
        // and the other binding is absent from the profile.
        QCOMPARE(values,
                 (QStringList{"138*****678|修改", "******|修改", "|管理", "已绑定|解绑", "未绑定|绑定"}));
    }

    // Cancelling the file chooser sends nothing and shows no loading layer.
    void avatarChooserCancelled() {
        fx.logIn(*account);
        int asked = 0;
        // An empty optional is the chooser's answer for a cancelled choice. The replacement
        // captures a local by reference, so it is removed at the end of the test.
        FilePicker::setOpen([&](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return std::nullopt;
        });
        EditUserDialog().show(*host);
        QTRY_COMPARE(host->dialogCount(), 1);
        // The avatar is the second MouseHover in the dialog's widget tree; value(1) gives null if
        // there are fewer, which the next line catches.
        auto* avatar = top()->findChildren<MouseHover*>().value(1);
        QVERIFY(avatar);
        QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
        // The absence checks mean something only once the chooser has been asked, so this wait
        // comes first.
        QTRY_COMPARE(asked, 1);
        QVERIFY(!host->isLoadingVisible());
        QVERIFY(fx.server->requestsTo(QStringLiteral("/app/qny/token")).isEmpty());
        FilePicker::setOpen({});
    }

    // A 40 by 20 picture is cut to a square of its shorter side, 20 by 20. The circle then has
    // radius 10 around the middle: the corner (0, 0) lies about 14 pixels away and is transparent,
    // while (10, 10) keeps the red.
    void circleCrop() {
        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name to derive the format from, so it is named here.
        wide.save(&buffer, "PNG");
        QImage out;
        QVERIFY(out.loadFromData(EditUserDialog::circleCrop(bytes)));
        QCOMPARE(out.size(), QSize(20, 20));
        QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
        QCOMPARE(QColor(out.pixel(10, 10)), QColor(Qt::red));
        // Bytes that do not decode as an image give an empty result, which a caller can test for.
        QVERIFY(EditUserDialog::circleCrop("not an image").isEmpty());
    }
};

QUILL_TEST_MAIN(TestContentDialogs)
#include "tst_content_dialogs.moc"
