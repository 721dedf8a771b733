#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "base/file_util.h"
#include "pages/book/dialogs/font_manage_dialog.h"
#include "pages/book/logics/font_import.h"
#include "platform/file_picker.h"
#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {
const QString fixtureFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

class TestFontManageDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    QTemporaryDir files;
    QStringList asked; // what the fake chooser was asked for
    std::optional<QString> answer;
    int changes = 0;

    DialogCard* open() {
        FontManageDialog dialog;
        dialog.changeCallback = [this] { ++changes; };
        dialog.show(*host);
        return quill_test::topDialogCard(*host);
    }
    // The buttons of the dialog: the import button has no object name, the row buttons do.
    MouseHover* button(DialogCard* card, const QString& name, int n = 0) {
        QList<MouseHover*> found;
        for (auto* b : card->findChildren<MouseHover*>())
            if (b->objectName() == name)
                found << b;
        return n < found.size() ? found.at(n) : nullptr;
    }
    MouseHover* importButton(DialogCard* card) {
        for (auto* b : card->findChildren<MouseHover*>())
            if (b->objectName().isEmpty() && b->height() == 40)
                return b;
        return nullptr;
    }
    QString copyFixture(const QString& name) {
        const QString path = files.filePath(name);
        QFile::remove(path);
        return QFile::copy(fixtureFont, path) ? path : QString();
    }
    QStringList fontFolder() {
        return QDir(FileUtil::rootPath() + QStringLiteral("/quill_fonts")).entryList(QDir::Files);
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("font-manage-") + QTest::currentTestFunction());
        QVERIFY(host);
        QDir(FileUtil::rootPath() + QStringLiteral("/quill_fonts")).removeRecursively();
        DesktopFontList::setEnumerator([] { return QStringList{"Arial"}; });
        ThemeUtil::refreshAllFontList();
        ThemeUtil::applyCachedDynamicFont();
        asked.clear();
        answer.reset();
        changes = 0;
        FilePicker::setOpen(
            [this](QString label, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
                asked << label + QLatin1Char(':') + extensions.join(QLatin1Char(','));
                co_return answer;
            });
    }
    void cleanup() {
        host.reset();
        FilePicker::setOpen({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An imported font is copied under its dated name, listed as type 2 with a new family, stored,
    // and not applied; a second import is refused before the chooser opens.
    void importOne() {
        RecordingHud hud;
        // The font registry is shared with the text being drawn: checking the file off the UI
        // thread must leave it alone (adding and removing a probe there freed what a paint read).
        QStringList registryChanges;
        QObject watcher;
        connect(
            qGuiApp, &QGuiApplication::fontDatabaseChanged, &watcher,
            [&] {
                registryChanges << (QThread::currentThread() == qApp->thread() ? QStringLiteral("ui")
                                                                               : QStringLiteral("worker"));
            },
            Qt::DirectConnection);
        answer = copyFixture(QStringLiteral("MyFont.ttf"));
        DialogCard* card = open();
        QVERIFY(card);
        QVERIFY(!button(card, QStringLiteral("删除")));
        tap(importButton(card));
        QTRY_COMPARE(ThemeUtil::importFontList().size(), 1);
        QCOMPARE(registryChanges, QStringList());
        QCOMPARE(asked, QStringList{"font:ttf,otf"});
        const DynamicFontEntity font = ThemeUtil::importFontList().first();
        static const QRegularExpression stored(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}-MyFont\.ttf$)"));
        QVERIFY2(stored.match(font.fontName).hasMatch(), qPrintable(font.fontName));
        QCOMPARE(font.path, QStringLiteral("quill_fonts/") + font.fontName);
        QCOMPARE(fontFolder(), QStringList{font.fontName});
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(font.fontFamily).hasMatch());
        QCOMPARE(font.type, 2);
        QCOMPARE(HiveUtil::getStringList(ThemeUtil::importFontListKey),
                 QStringList{
                     QStringLiteral(R"({"fontName":"%1","fontFamily":"%2","type":2,"path":"quill_fonts/%1"})")
                         .arg(font.fontName, font.fontFamily)});
        QCOMPARE(ThemeUtil::allFontList().at(2).fontFamily, font.fontFamily);
        QCOMPARE(ThemeUtil::customFontFamily(), QStringLiteral("PuHuiTi"));
        QCOMPARE(changes, 1);
        // The dialog redrew: the new row has its two buttons.
        QVERIFY(button(card, QStringLiteral("删除")) && button(card, QStringLiteral("重命名")));

        tap(importButton(card));
        QCOMPARE(hud.toasts, QStringList{FontImport::onlyOneFontToast});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(ThemeUtil::importFontList().size(), 1);
    }

    // Cancelling the chooser, or choosing a file that is no font, changes nothing.
    void refusedImports_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("cancel") << true << QStringList();
        QTest::newRow("not a font") << false << QStringList{FontImport::notAFontToast};
        QTest::newRow("too large") << false << QStringList{FontImport::tooLargeFontToast};
    }
    void refusedImports() {
        QFETCH(bool, cancel);
        QFETCH(QStringList, toasts);
        RecordingHud hud;
        if (!cancel) {
            QFile f(files.filePath(QStringLiteral("fake.ttf")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a font");
            // Past the limit (sparse, so nothing is written): refused before anything is read.
            if (toasts == QStringList{FontImport::tooLargeFontToast})
                QVERIFY(f.resize(FontImport::maxFontBytes + 1));
            f.close();
            answer = f.fileName();
        }
        tap(importButton(open()));
        QCOMPARE(asked.size(), 1);
        QTRY_COMPARE(hud.toasts, toasts);
        QTest::qWait(20);
        QVERIFY(ThemeUtil::importFontList().isEmpty());
        QVERIFY(HiveUtil::getStringList(ThemeUtil::importFontListKey).isEmpty());
        QVERIFY(fontFolder().isEmpty());
        QCOMPARE(changes, 0);
    }

    // Rename keeps the family, so an applied font stays applied.
    void rename() {
        answer = copyFixture(QStringLiteral("R.otf"));
        DialogCard* card = open();
        tap(importButton(card));
        QTRY_COMPARE(ThemeUtil::importFontList().size(), 1);
        const DynamicFontEntity font = ThemeUtil::importFontList().first();
        ThemeUtil::changeFont(font);
        tap(button(card, QStringLiteral("重命名")));
        QTRY_COMPARE(host->dialogCount(), 2);
        DialogCard* field = quill_test::topDialogCard(*host);
        auto* edit = field->findChild<QLineEdit*>();
        QCOMPARE(edit->text(), font.fontName);
        edit->setText(QStringLiteral("  我的字体 "));
        tap(quill_test::dialogButton(field, QStringLiteral("确定")));
        QTRY_COMPARE(ThemeUtil::importFontList().first().fontName, QStringLiteral("我的字体"));
        QCOMPARE(ThemeUtil::importFontList().first().fontFamily, font.fontFamily);
        QCOMPARE(ThemeUtil::customFontIndex(), 2);
        QCOMPARE(changes, 2);
        QCOMPARE(host->dialogCount(), 1);
    }

    // Deleting the applied imported font applies the default font first; deleting one that is not
    // applied leaves the applied font alone. Either way the file goes.
    void deleteFont_data() {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("after");
        QTest::newRow("applied") << true << "PuHuiTi";
        QTest::newRow("not applied") << false << "LXGWWenKai";
    }
    void deleteFont() {
        QFETCH(bool, applied);
        QFETCH(QString, after);
        answer = copyFixture(QStringLiteral("D.ttf"));
        DialogCard* card = open();
        tap(importButton(card));
        QTRY_COMPARE(ThemeUtil::importFontList().size(), 1);
        ThemeUtil::changeFont(applied ? ThemeUtil::importFontList().first() : ThemeUtil::allFontList().at(1));
        tap(button(card, QStringLiteral("删除")));
        QCOMPARE(ThemeUtil::customFontFamily(), after);
        QVERIFY(ThemeUtil::importFontList().isEmpty());
        QVERIFY(fontFolder().isEmpty());
        QVERIFY(!button(card, QStringLiteral("删除")));
        QCOMPARE(changes, 2);
        QCOMPARE(host->dialogCount(), 1);

        // Importing works again.
        answer = copyFixture(QStringLiteral("E.ttf"));
        tap(importButton(card));
        QTRY_COMPARE(ThemeUtil::importFontList().size(), 1);
    }

    // The list box is in the container colour, the note shows to its last character, and the card
    // ends 20 px under the import button.
    void layout() {
        DialogCard* card = open();
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        auto* box = card->findChild<QWidget*>(QStringLiteral("fontListBox"));
        const QImage boxShot = box->grab().toImage();
        QCOMPARE(boxShot.pixelColor(boxShot.width() / 2, 2), ThemeUtil::containerColor());

        // The note's text drawn without a bound ends above the note's own bottom.
        auto* note = card->findChild<QWidget*>(QStringLiteral("fontNote"));
        QImage free(note->width(), 400, QImage::Format_ARGB32_Premultiplied);
        free.fill(Qt::transparent);
        {
            QPainter p(&free);
            p.setFont(note->font());
            p.setPen(Qt::black);
            p.drawText(free.rect(), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop,
                       note->accessibleName());
        }
        int inkBottom = -1;
        for (int y = 0; y < free.height(); ++y)
            for (int x = 0; x < free.width(); ++x)
                if (qAlpha(free.pixel(x, y)) > 0)
                    inkBottom = y;
        QVERIFY(inkBottom > 0);
        QVERIFY2(inkBottom < note->height(),
                 qPrintable(QStringLiteral("%1 >= %2").arg(inkBottom).arg(note->height())));

        MouseHover* import = importButton(card);
        const int importBottom = import->mapTo(card, QPoint(0, import->height())).y();
        QCOMPARE(card->cardRect().bottom() + 1 - importBottom, 20);
    }

    // A click on the mask leaves it open; the close cross closes it.
    void closing() {
        DialogCard* card = open();
        QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(host->dialogCount(), 1);
        tap(card->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(changes, 0);
    }
};

QUILL_TEST_MAIN(TestFontManageDialog)
#include "tst_font_manage_dialog.moc"
