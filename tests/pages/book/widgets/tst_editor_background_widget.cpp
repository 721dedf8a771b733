#include "base/file_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "services/images/local_image_loader.h"
#include "settings/hive_util.h"
#include "support/fake_wake_lock.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
const QColor under(Qt::magenta);

// The background inside a frame painted magenta, so that what the background leaves unpainted
// shows.
struct Framed {
    QWidget frame;
    EditorBackgroundWidget* background;

    explicit Framed(EditorConfigLogic* config) {
        frame.setAutoFillBackground(true);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, under);
        frame.setPalette(palette);
        frame.resize(200, 150);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        background = new EditorBackgroundWidget(config, &frame);
        layout->addWidget(background);
        frame.show();
    }
    QColor centre() { return frame.grab().toImage().pixelColor(100, 75); }
};
} // namespace

class TestEditorBackgroundWidget : public QObject {
    Q_OBJECT

    FakeWakeLock wakeLock;
    std::unique_ptr<EditorConfigLogic> config;

    // An own picture with these bytes, listed in the settings; its index.
    int addOwnPicture(const QString& name, const QByteArray& bytes) {
        const auto saved = FileUtil::saveFileToSandBox(bytes, name, QStringLiteral("quill_images"));
        if (!saved.ok())
            return -1;
        config->addDiyBgImage(saved.path);
        return int(config->diyBgImageNameList().size()) - 1;
    }

private Q_SLOTS:
    void init() {
        LocalImageLoader::clearCache();
        config = std::make_unique<EditorConfigLogic>();
        config->onInit();
    }
    void cleanup() {
        config.reset();
        HiveUtil::close();
        QDir(FileUtil::rootPath()).removeRecursively();
        LocalImageLoader::clearCache();
    }

    // The picture arrives from the decoding worker and is painted then; a file that is no picture,
    // or one past the pixel cap, is let go: nothing is painted over what lies under the background.
    void pictureArrivesAndIsPainted_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("own picture") << quill_test::solidPicture({120, 80}, QColor(200, 30, 40)) << true;
        QTest::newRow("damaged") << quill_test::damagedPicture() << false;
        QTest::newRow("past the pixel cap") << quill_test::hugePicture() << false;
        QTest::newRow("built-in picture") << QByteArray() << true;
    }
    void pictureArrivesAndIsPainted() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        if (bytes.isEmpty()) {
            config->setBgType(1);
            config->setBgIndex(2);
        } else {
            const int index = addOwnPicture(QStringLiteral("own.png"), bytes);
            QVERIFY(index >= 0);
            config->setBgType(2);
            config->setBgIndex(index);
        }
        Framed framed(config.get());
        EditorBackgroundWidget* background = framed.background;
        QTRY_VERIFY(background->isPictureSettled());
        QCOMPARE(background->hasPicture(), shown);
        QCOMPARE(background->testAttribute(Qt::WA_OpaquePaintEvent), shown);
        const QColor centre = framed.centre();
        if (!shown)
            QCOMPARE(centre, under);
        else if (!bytes.isEmpty())
            QCOMPARE(centre, QColor(200, 30, 40));
        else
            QVERIFY(centre != under);

        // Another background of the window shows the decoded picture at once.
        if (shown) {
            EditorBackgroundWidget again(config.get());
            QVERIFY(again.hasPicture());
            QVERIFY(again.isPictureSettled());
        }
    }

    // A picture chosen while another is still being read is the one painted: the earlier read,
    // which ends first, answers for nothing. A plain colour chosen after it paints the colour.
    void latestChoiceWins() {
        const int red = addOwnPicture(QStringLiteral("red.png"), quill_test::solidPicture({90, 60}, Qt::red));
        const int green =
            addOwnPicture(QStringLiteral("green.png"), quill_test::solidPicture({90, 60}, Qt::green));
        config->setBgType(2);
        config->setBgIndex(red);
        Framed framed(config.get());
        EditorBackgroundWidget* background = framed.background;
        QSignalSpy settled(background, &EditorBackgroundWidget::pictureSettled);
        config->setBgIndex(green);
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(framed.centre(), QColor(Qt::green));
        config->setBgType(0);
        config->setBgIndex(5);
        QCOMPARE(framed.centre(), config->currentBackground().color);
        QVERIFY(background->testAttribute(Qt::WA_OpaquePaintEvent));
    }
};

QUILL_TEST_MAIN(TestEditorBackgroundWidget)
#include "tst_editor_background_widget.moc"
