#include "app/app_startup_environment.h"
#include "app/app_window.h"
#include "app/error_hooks.h"
#include "app/quill_application.h"
#include "app/studio_start.h"
#include "base/log_util.h"
#include "data/local/writer_db.h"
#include "journeys/studio_driver.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/editor_search_box_widget.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/fake_server/fake_sync.h"
#include "support/test_env.h"
#include "widget/sync_handle_widget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QUuid>
#include <QWindow>

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <csignal>
#include <cstdio>

using namespace journeys;

// Every wait of the checks is as generous as the driver's.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, journeys::waitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, journeys::waitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, journeys::waitMs)

namespace {
const QString bookName = QStringLiteral("长夜行");
const QString chapterTitle = QStringLiteral("第一章 夜路");
// What the author types into the first chapter: keys, an input-method commit, a line break.
const QString typedKeys = QStringLiteral("The night was deep");
const QString committed = QStringLiteral("，他走得很慢。");
const QString secondLine = QStringLiteral("Dawn came.");

QTextEdit* contentField() {
    return qobject_cast<QTextEdit*>(control(QStringLiteral("正文")));
}

// From the empty shelf: the new-book tile, the book's name, then the editor of the new book.
bool createBookAndOpenIt(const QString& name) {
    if (!click(QStringLiteral("点击新建书籍")) || !fill(QStringLiteral("请输入书籍名称（必填）"), name) ||
        !click(QStringLiteral("确定")))
        return false;
    return click(name);
}

// In the editor's catalogue: "新建" → "新建章节" of its menu (the list has a row with the same
// words), named, then its row opens it in the pane.
bool createChapter(const QString& title) {
    if (!click(QStringLiteral("新建")))
        return false;
    QWidget* item = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&item] {
            for (QWidget* w : reachable(QStringLiteral("新建章节")))
                if (w->inherits("MouseHover"))
                    item = w;
            return item != nullptr;
        },
        waitMs));
    if (!item || !clickWidget(item))
        return false;
    return fill(QStringLiteral("请输入章节名称"), title) && click(QStringLiteral("确定")) && click(title);
}

// A new book with one chapter, open in the pane with a click in its text; null when a step fails.
QTextEdit* openNewChapter() {
    if (!createBookAndOpenIt(bookName) || !createChapter(chapterTitle))
        return nullptr;
    QTextEdit* content = contentField();
    return content && clickWidget(content) ? content : nullptr;
}

// The text as written, without the paragraph indent the editor puts in (U+3000).
QString written(QString text) {
    return text.remove(QChar(0x3000));
}

// The editor's "返回": true once the editor page has gone (it slides away first) and the shelf
// is the author's again.
bool backToShelf() {
    return click(QStringLiteral("返回")) &&
           QTest::qWaitFor([] { return !visible<QTextEdit>(QStringLiteral("正文")); }, waitMs);
}

// The caption's close button on the shelf, as the author ends the day; with data not yet in the
// cloud the studio asks, and the author closes anyway.
void quitStudio() {
    if (hasControl(QStringLiteral("返回")))
        QVERIFY(backToShelf());
    QVERIFY(click(QStringLiteral("关闭")));
    const auto closed = [] { return !window() || !window()->isVisible(); };
    QVERIFY(QTest::qWaitFor([&] { return closed() || hasControl(QStringLiteral("直接关闭")); }, waitMs));
    if (!closed())
        QVERIFY(click(QStringLiteral("直接关闭")));
    QTRY_VERIFY(closed());
}

// Appends a line to a file the journey reads while this run goes on.
void report(const QString& file, const QString& line) {
    QFile f(qEnvironmentVariable("QUILL_JOURNEY_HOME") + QLatin1Char('/') + file);
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        f.write(line.toUtf8() + '\n');
        f.flush();
    }
}

const QString authorMobile = QStringLiteral("13800000000");
const QString authorNick = QStringLiteral("夜行人");

// The code the fake server "sent" by SMS, as the author reads it off the phone.
QString waitForSmsCode() {
    QFile file(qEnvironmentVariable("QUILL_JOURNEY_SMS"));
    QString code;
    const bool arrived = QTest::qWaitFor(
        [&] {
            if (file.open(QIODevice::ReadOnly)) {
                code = QString::fromUtf8(file.readAll()).trimmed();
                file.close();
            }
            return !code.isEmpty();
        },
        waitMs);
    file.remove();
    return arrived ? code : QString();
}

// The avatar of the side bar opens the login; the author logs in by SMS code.
bool logInBySms() {
    if (!click(QStringLiteral("头像")) || !fill(QStringLiteral("请输入手机号码"), authorMobile) ||
        !click(QStringLiteral("获取验证码")))
        return false;
    const QString code = waitForSmsCode();
    if (code.isEmpty() || !fill(QStringLiteral("请输入验证码"), code) || !click(QStringLiteral("同意协议")) ||
        !click(QStringLiteral("确定")))
        return false;
    return QTest::qWaitFor([] { return hasControl(authorNick) || screenShows(authorNick); }, waitMs);
}

// The sync button in reach (shelf or editor).
SyncHandleWidget* syncButton() {
    return qobject_cast<SyncHandleWidget*>(control(QStringLiteral("云同步")));
}

// A sync from the button in reach, waited for until the button rests.
bool syncNow() {
    QPointer<SyncHandleWidget> button = syncButton();
    if (!button || !clickWidget(button))
        return false;
    static_cast<void>(QTest::qWaitFor([button] { return !button || button->isSpinning(); }, 2000));
    return QTest::qWaitFor([button] { return !button || !button->isSpinning(); }, 20000) && button;
}

// Milliseconds on the monotonic clock every process of this machine shares.
qint64 monotonicNow() {
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

// Typed while the journey kills the studio: a run of letters the journey can check a prefix of.
QString typingPattern(int length) {
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// Relative luminance of a colour, and the contrast of two (1 to 21).
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground of the pane (its most frequent colour) and the contrast that the strongest text
// pixels have against it, taken from the window as the author sees it (the field itself lets the
// page's background through).
std::pair<QRgb, double> textContrast(QWidget* field) {
    const QRect area(field->mapTo(field->window(), QPoint()), field->size());
    const QImage image = field->window()->grab(area).toImage();
    // QUILL_GRAB_DIR keeps the pictures, to be looked at.
    if (const QString dir = qEnvironmentVariable("QUILL_GRAB_DIR"); !dir.isEmpty()) {
        static int shot = 0;
        image.save(QStringLiteral("%1/journey-text-%2.png").arg(dir).arg(++shot));
    }
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // Antialiased glyphs spread over many shades: the text reaches the contrast that at least a
    // stroke's worth of pixels reach (a few stray pixels of a cursor or a rule are no text).
    QList<std::pair<double, int>> shades;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        shades.append({contrast(it.key(), ground), it.value()});
    std::sort(shades.begin(), shades.end(), std::greater<>());
    int pixels = 0;
    for (const auto& [value, count] : shades)
        if ((pixels += count) >= 60)
            return {ground, value};
    return {ground, 1};
}
} // namespace

// The studio side: each slot is one run of the studio, composed by start-up in this process.
class StudioRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Start-up awaits some of its steps: the run begins once the window shows its first page.
    void init() {
        QTRY_VERIFY_WITH_TIMEOUT(window() && static_cast<AppWindow*>(window())->root(), 60000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // A desktop's window manager gives the new window the keyboard; offscreen nobody does.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // Nothing but the studio's window showed on the desktop during the run.
    void cleanup() {
        const QStringList stray = takeStrayWindows();
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("windows of their own: ") + stray.join(u", ")));
    }

    // Follows the lines of QUILL_JOURNEY_SCRIPT ("click NAME", "rclick NAME", "type TEXT", "key HEX",
    // "dump", "state" (the window's state), "wait MS", "grab FILE"): a way to walk the studio while writing a
    // journey, started by hand as `tst_journeys --studio explore` with HOME and the XDG folders in a sandbox.
    void explore() {
        const QStringList lines = qEnvironmentVariable("QUILL_JOURNEY_SCRIPT").split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QString verb = line.section(QLatin1Char(' '), 0, 0);
            const QString arg = line.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("click"))
                QVERIFY(click(arg));
            else if (verb == QLatin1String("rclick"))
                QVERIFY(click(arg, Qt::RightButton));
            else if (verb == QLatin1String("type"))
                type(arg);
            else if (verb == QLatin1String("key"))
                key(Qt::Key(arg.toInt(nullptr, 16)));
            else if (verb == QLatin1String("wait"))
                QTest::qWait(arg.toInt());
            else if (verb == QLatin1String("state"))
                std::printf("---- window minimised=%d states=%d active=%d\n", int(window()->isMinimized()),
                            int(window()->windowHandle()->windowStates()), int(window()->isActiveWindow()));
            else if (verb == QLatin1String("dump"))
                std::printf("---- screen\n%s\n", qPrintable(describeScreen()));
            else if (verb == QLatin1String("grab"))
                window()->grab().save(arg);
        }
    }

    // First start, offline: a book from the empty shelf, a chapter, typing, back to the shelf.
    void writeFirstChapter() {
        QVERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        QTRY_COMPARE(QApplication::focusWidget(), content);
        // Typing sounds listen to the keyboard and know the pane's fields as theirs.
        QVERIFY(KeyboardSoundManager::instance().isInitialized());
        QVERIFY(KeyboardSoundManager::instance().focusNodeCount() >= 1);
        type(typedKeys);
        commitInputMethod(committed);
        key(Qt::Key_Return);
        type(secondLine);
        QTRY_VERIFY(
            written(content->toPlainText()).contains(typedKeys + committed + QLatin1Char('\n') + secondLine));
        QVERIFY(backToShelf());
        QTRY_VERIFY(hasControl(bookName));
        quitStudio();
    }

    // Types letters at an author's pace, telling the journey after each key how many are in,
    // until the journey kills this process.
    void typeUntilKilled() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        QTRY_COMPARE(QApplication::focusWidget(), content);
        const QString pattern = typingPattern(2000);
        for (int i = 0; i < pattern.size(); ++i) {
            QTest::keyClicks(content, pattern.mid(i, 1));
            report(QStringLiteral("typed"), QStringLiteral("%1 %2").arg(i + 1).arg(monotonicNow()));
            QTest::qWait(15);
        }
        QFAIL("the journey should have killed this run");
    }

    void reopenAfterKill() {
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(content->toPlainText(), qEnvironmentVariable("QUILL_JOURNEY_TEXT"));
        quitStudio();
    }

    // The pane's text stays readable across theme switches with the chapter open.
    void switchThemeWithChapterOpen() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        for (int line = 0; line < 4; ++line) {
            type(QStringLiteral("MWMWMWMWMWMWMWMWMWMW MWMWMWMWMWMW"));
            key(Qt::Key_Return);
        }
        content->clearFocus(); // no cursor in the picture
        const auto [lightGround, lightContrast] = textContrast(content);
        QVERIFY2(lightContrast >= 3, qPrintable(QString::number(lightContrast)));
        QVERIFY(click(QStringLiteral("切换主题")));
        QTRY_VERIFY(std::abs(luminance(textContrast(content).first) - luminance(lightGround)) > 0.3);
        const auto [darkGround, darkContrast] = textContrast(content);
        QVERIFY2(
            darkContrast >= 3,
            qPrintable(
                QStringLiteral("text contrast %1 on ground %2").arg(darkContrast).arg(darkGround, 8, 16)));
        QVERIFY(click(QStringLiteral("切换主题")));
        QTRY_COMPARE(textContrast(content).first, lightGround);
        QVERIFY(textContrast(content).second >= 3);
        quitStudio();
    }

    // Writes offline, then logs in: the offline book joins the account and goes up.
    void writeOfflineThenLogIn() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        type(typedKeys);
        QVERIFY(backToShelf());
        QVERIFY(logInBySms());
        QTRY_VERIFY(hasControl(bookName));
        QVERIFY(syncNow());
        quitStudio();
    }

    // Another computer: the author logs in there and the book comes down; a line is added.
    void logInAndPull() {
        QVERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        QVERIFY(logInBySms());
        QVERIFY(syncNow());
        QTRY_VERIFY(hasControl(bookName));
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys);
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" from B"));
        QVERIFY(backToShelf());
        QVERIFY(syncNow());
        quitStudio();
    }

    // Back on the first computer, with the server out of reach, the same chapter gets another
    // line; the author closes the studio with it unsynced.
    void editWhileSyncFails() {
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys);
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" from A"));
        QTRY_COMPARE(written(content->toPlainText()), typedKeys + QStringLiteral(" from A"));
        quitStudio();
    }

    // The server answers again: the sync meets B's line, the conflict list shows the chapter, and
    // the author keeps the local version.
    void keepLocalVersion() {
        QVERIFY(syncNow());
        SyncHandleWidget* sync = syncButton();
        QVERIFY(sync);
        QTRY_COMPARE(sync->label(), SyncHandleWidget::conflictLabel);
        // The list of conflicts, then the chapter's comparison (it reads both versions first).
        QVERIFY(clickWidget(sync));
        QVERIFY(click(chapterTitle));
        QVERIFY(named(QStringLiteral("同步冲突")));
        QVERIFY(screenShows(QStringLiteral(" from B")));
        QVERIFY(click(QStringLiteral("保留本地版本")));
        QVERIFY(click(QStringLiteral("确定")));
        // The comparison closes and the chapter leaves the list, which the author closes.
        QTRY_VERIFY(!screenShows(QStringLiteral("同步冲突")));
        QTRY_VERIFY(!hasControl(chapterTitle));
        QVERIFY(click(QStringLiteral("关闭")));
        QTRY_VERIFY(!screenShows(QStringLiteral("章节冲突列表")));
        // The resolution starts a sync of its own, which ends the conflict.
        QTRY_COMPARE_WITH_TIMEOUT(sync->label(), SyncHandleWidget::syncLabel, 20000);
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys + QStringLiteral(" from A"));
        quitStudio();
    }

    // B syncs and reads A's kept version.
    void pullKeptVersion() {
        QVERIFY(syncNow());
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys + QStringLiteral(" from A"));
        quitStudio();
    }

    // Logged in, the user menu's dialogs open and close; logging out leaves the offline books.
    void userMenuThenLogOut() {
        QTRY_VERIFY(screenShows(authorNick));
        // The window's own close button is in reach exactly when no dialog's mask (nor a loading
        // layer) lies over the page.
        const auto pageInReach = [] {
            const auto found = reachable(QStringLiteral("关闭"));
            return std::any_of(found.cbegin(), found.cend(),
                               [](QWidget* w) { return w->objectName() == QLatin1String("captionClose"); });
        };
        for (const QString& row : {QStringLiteral("编辑资料"), QStringLiteral("账号管理")}) {
            QVERIFY(click(QStringLiteral("头像")));
            QVERIFY(click(row));
            QTRY_VERIFY(!pageInReach());
            QVERIFY(click(QStringLiteral("关闭")));
            QTRY_VERIFY(pageInReach());
        }
        QVERIFY(click(QStringLiteral("头像")));
        QVERIFY(click(QStringLiteral("退出登录")));
        if (hasControl(QStringLiteral("确定")))
            QVERIFY(click(QStringLiteral("确定")));
        QTRY_VERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        // The shelf reloads from the offline store, which the login merged into the account's.
        QTRY_VERIFY(hasControl(QStringLiteral("点击新建书籍")));
        QVERIFY(!hasControl(bookName));
        quitStudio();
    }

    // Under a real X server the boss key (Ctrl+B) is a key grab: each press toggles the window,
    // not only the first.
    void bossKeyUnderX() {
        QVERIFY(createBookAndOpenIt(bookName));
        report(QStringLiteral("xsteps"), QStringLiteral("ready"));
        // Xvfb runs no window manager to confirm the change: the window's state is what the
        // studio asked the X server for.
        const auto minimised = [] {
            return bool(window()->windowHandle()->windowStates() & Qt::WindowMinimized);
        };
        for (int press = 0; press < 4; ++press) {
            QTRY_VERIFY2_WITH_TIMEOUT(minimised() == (press % 2 == 0),
                                      qPrintable(QStringLiteral("press %1").arg(press + 1)), waitMs);
            report(QStringLiteral("xsteps"), QStringLiteral("pressed"));
        }
        quitStudio();
    }

    // The editor's tools on one book: undo and redo, find and replace in the chapter, and a
    // full-book search whose result opens in the pane with the find box filled.
    void editorTools() {
        // The pane keeps a version of the chapter every step; a short step instead of a minute.
        EditorIntervals::historyMs = 300;
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        const QString first = QStringLiteral("风吹过山岗。风停了。");
        type(first);
        QTRY_COMPARE(written(content->toPlainText()), first);
        QVERIFY(click(QStringLiteral("撤销")));
        QTRY_VERIFY(written(content->toPlainText()) != first);
        QVERIFY(first.startsWith(written(content->toPlainText())));
        QVERIFY(click(QStringLiteral("重做")));
        QTRY_COMPARE(written(content->toPlainText()), first);
        // The first full sentence is among the chapter's versions before it changes.
        const QString db = WriterDB::instance().currentPath();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto& row :
                     queryRows(db, QStringLiteral("SELECT content FROM book_chapter_history")))
                    if (written(row[0].toString()) == first)
                        return true;
                return false;
            }(),
            waitMs);

        QVERIFY(click(QStringLiteral("查找替换")));
        QVERIFY(fill(QStringLiteral("要查找的内容"), QStringLiteral("风")));
        QVERIFY(fill(QStringLiteral("要替换的内容"), QStringLiteral("雨")));
        QVERIFY(click(QStringLiteral("替换全部")));
        const QString replaced = QStringLiteral("雨吹过山岗。雨停了。");
        QTRY_COMPARE(written(content->toPlainText()), replaced);
        QVERIFY(click(QStringLiteral("查找替换")));
        QTRY_VERIFY(!hasControl(QStringLiteral("要替换的内容")));
        // The find box opened from the text and closed again gives the keyboard back to the text.
        QVERIFY(clickWidget(content));
        QVERIFY(click(QStringLiteral("查找替换")));
        QTRY_VERIFY(hasControl(QStringLiteral("要查找的内容")));
        QVERIFY(click(QStringLiteral("查找替换")));
        QTRY_VERIFY(!hasControl(QStringLiteral("要查找的内容")));
        QTRY_VERIFY(content->hasFocus());

        QVERIFY(createChapter(QStringLiteral("第二章 晨光")));
        QTRY_VERIFY(written(content->toPlainText()).isEmpty());
        QVERIFY(clickWidget(content));
        type(QStringLiteral("晨光照在河面上。"));
        QVERIFY(click(QStringLiteral("全文搜索")));
        QTRY_VERIFY(visible<BookFullSearchWidget>());
        auto* panel = visible<BookFullSearchWidget>();
        QVERIFY(fill(QStringLiteral("要查找的内容"), QStringLiteral("山岗"), panel));
        key(Qt::Key_Return);
        QVERIFY(click(chapterTitle, Qt::LeftButton, panel));
        QTRY_COMPARE(written(content->toPlainText()), replaced);
        QTRY_VERIFY(visible<EditorSearchBoxWidget>());
        auto* find = qobject_cast<QLineEdit*>(
            control(QStringLiteral("要查找的内容"), visible<EditorSearchBoxWidget>()));
        QVERIFY(find);
        // The find box takes the word once the chapter is read and shown.
        QTRY_COMPARE(find->text(), QStringLiteral("山岗"));

        // The oldest version of the chapter (the list's last row) overwrites the pane.
        QVERIFY(click(QStringLiteral("章节历史")));
        QVERIFY(named(QStringLiteral("历史版本")));
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} "));
        QWidget* oldest = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (stamp.match(w->accessibleName()).hasMatch() && w->inherits("MouseHover") &&
                    !reachable(w->accessibleName()).isEmpty() &&
                    (!oldest || w->mapToGlobal(QPoint()).y() > oldest->mapToGlobal(QPoint()).y()))
                    oldest = w;
            return oldest != nullptr;
        }());
        QVERIFY(clickWidget(oldest));
        QVERIFY(click(QStringLiteral("更多")));
        QVERIFY(click(QStringLiteral("恢复选中备份")));
        QVERIFY(click(QStringLiteral("确定")));
        QTRY_VERIFY(written(content->toPlainText()) != replaced);
        QVERIFY2(first.startsWith(written(content->toPlainText())), qPrintable(content->toPlainText()));
        if (hasControl(QStringLiteral("关闭")) && screenShows(QStringLiteral("历史版本")))
            QVERIFY(click(QStringLiteral("关闭")));
        QTRY_VERIFY(!screenShows(QStringLiteral("历史版本")));
        QVERIFY(backToShelf());
        QTRY_VERIFY(hasControl(bookName));
        quitStudio();
    }

    // The book goes out as a TXT file and as a DOCX file, and both come back in as books.
    void exportAndImport() {
        const QString folder = qEnvironmentVariable("QUILL_JOURNEY_HOME");
        for (const QString& type : {QStringLiteral("txt"), QStringLiteral("docx")}) {
            const QString path = folder + QStringLiteral("/exported.") + type;
            QVERIFY(click(bookName, Qt::RightButton));
            QVERIFY(click(QStringLiteral("导出书籍")));
            QVERIFY(click(type));
            answerNextFileDialog(path);
            QVERIFY(click(QStringLiteral("确定")));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 20000);
            QTRY_VERIFY(!screenShows(QStringLiteral("导出格式")));
        }
        int books = 1;
        for (const QString& type : {QStringLiteral("txt"), QStringLiteral("docx")}) {
            QVERIFY(click(QStringLiteral("更多操作")));
            answerNextFileDialog(folder + QStringLiteral("/exported.") + type);
            QVERIFY(click(QStringLiteral("导入书籍")));
            ++books;
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const auto shelf = QApplication::allWidgets();
                    return std::count_if(shelf.cbegin(), shelf.cend(), [](QWidget* w) {
                               return w->inherits("ShelfCell") && w->isVisible();
                           }) == books;
                }(),
                20000);
        }
        quitStudio();
    }

    // The second start on the same home: the book opens on the recent chapter with its text, the
    // status bar counts its words, and the statistics show what was typed today.
    void reopenAfterRestart() {
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        const QString expected = typedKeys + committed + QLatin1Char('\n') + secondLine;
        QTRY_COMPARE(written(content->toPlainText()), expected);
        QVERIFY(screenShows(chapterTitle));
        QTRY_VERIFY2(
            screenShows(QStringLiteral("本章字数: %1").arg(qEnvironmentVariable("QUILL_JOURNEY_WORDS"))),
            qPrintable(visibleTexts().join(QLatin1Char('|'))));
        QVERIFY(backToShelf());
        QVERIFY(click(QStringLiteral("数据统计")));
        QWidget* today = named(QStringLiteral("今日"));
        QVERIFY(today);
        // The page reads the figures after it is shown: they may arrive a moment later.
        const QString words = QStringLiteral("字数: %1 字").arg(qEnvironmentVariable("QUILL_JOURNEY_TODAY"));
        QStringList lines;
        const bool shown = QTest::qWaitFor(
            [&] {
                lines.clear();
                for (QWidget* w : today->findChildren<QWidget*>())
                    lines << w->accessibleName();
                return lines.contains(words);
            },
            waitMs);
        QVERIFY2(shown, qPrintable(lines.join(QLatin1Char('|'))));
        quitStudio();
    }
};

// The author's side: each case is one story over one or more studio runs.
class TestJourneys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First start offline → a book, a chapter, typing → restart → everything is back.
    void firstStartOfflineAndRestart() {
        const Home home = makeHome(QStringLiteral("offline"));
        QCOMPARE(runStudio(home, QStringLiteral("writeFirstChapter")), 0);

        const QString db = home.database();
        QVERIFY(QFile::exists(db));
        const auto books = queryRows(db, QStringLiteral("SELECT id, name, recentChapterId FROM book"));
        QCOMPARE(books.size(), 1);
        QCOMPARE(books[0][1].toString(), bookName);
        const auto chapters = queryRows(
            db, QStringLiteral("SELECT id, title, content, wordCount FROM book_chapter WHERE type = 0"));
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0][1].toString(), chapterTitle);
        const QString stored = chapters[0][2].toString();
        QCOMPARE(written(stored), typedKeys + committed + QLatin1Char('\n') + secondLine);
        const qint64 words = chapters[0][3].toLongLong();
        QVERIFY(words > 0);
        QCOMPARE(books[0][2].toString(), chapters[0][0].toString());
        const qint64 today = queryOne(db, QStringLiteral("SELECT inputWordCount FROM book_statistic ORDER BY "
                                                         "createdAt DESC LIMIT 1"))
                                 .toLongLong();
        QVERIFY(today > 0);

        QProcessEnvironment figures;
        figures.insert(QStringLiteral("QUILL_JOURNEY_WORDS"), QString::number(words));
        figures.insert(QStringLiteral("QUILL_JOURNEY_TODAY"), QString::number(today));
        QCOMPARE(runStudio(home, QStringLiteral("reopenAfterRestart"), figures), 0);
    }

    // The studio is killed while the author types: on the next start at most the last half
    // second of typing is missing and the database is sound.
    void killMidTyping() {
        const Home home = makeHome(QStringLiteral("kill"));
        auto child = launchStudio(home, QStringLiteral("typeUntilKilled"));
        QFile typed(home.file(QStringLiteral("typed")));
        // Some fifty keys in, the studio goes down.
        QTRY_VERIFY_WITH_TIMEOUT(typed.size() > 50 * 14 || child->state() == QProcess::NotRunning, 120000);
        QCOMPARE(child->state(), QProcess::Running);
        const qint64 killedAt = monotonicNow();
        ::kill(pid_t(child->processId()), SIGKILL);
        QVERIFY(child->waitForFinished());
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);

        QVERIFY(typed.open(QIODevice::ReadOnly));
        int safe = 0, all = 0;
        for (const QByteArray& line : typed.readAll().split('\n')) {
            const auto fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            all = fields[0].toInt();
            if (fields[1].toLongLong() <= killedAt - 500)
                safe = all;
        }
        QVERIFY(safe > 0);
        const QString db = home.database();
        QCOMPARE(queryOne(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QString stored =
            queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0")).toString();
        const QString text = written(stored);
        QVERIFY2(
            text.size() >= safe && text.size() <= all,
            qPrintable(QStringLiteral("%1 letters kept, %2 typed half a second before the kill, %3 in all")
                           .arg(text.size())
                           .arg(safe)
                           .arg(all)));
        QCOMPARE(text, typingPattern(int(text.size())));

        QProcessEnvironment kept;
        kept.insert(QStringLiteral("QUILL_JOURNEY_TEXT"), stored);
        QCOMPARE(runStudio(home, QStringLiteral("reopenAfterKill"), kept), 0);
    }

    void themeSwitchWithChapterOpen() {
        const Home home = makeHome(QStringLiteral("theme"));
        QCOMPARE(runStudio(home, QStringLiteral("switchThemeWithChapterOpen")), 0);
    }

    // Online: SMS login merges and syncs the offline book; a second computer pulls it; both
    // edit the same chapter; the conflict is resolved by keeping one version on both; logging
    // out returns to the offline shelf.
    void onlineLoginSyncConflictAndLogout() {
        const QString signKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        FakeServer server;
        server.setSignKey(signKey);
        QVERIFY(server.start() != 0);
        server.addModule<FakeSync>();
        server.addModule<FakeAppInfo>();
        server.addModule<FakeContent>();
        FakeAccount& author =
            server.accounts().addAccount(authorMobile, QStringLiteral("quill123"), authorNick);
        const QString smsFile =
            QDir::tempPath() + QStringLiteral("/journey-sms-") + QUuid::createUuid().toString(QUuid::Id128);
        server.accounts().onSmsCode = [smsFile](const QString&, const QString& code) {
            QFile file(smsFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(code.toUtf8());
        };
        FakeSocketServer socket;
        socket.setLoginCheck([&server](const QString& token, const QString& deviceUuid) {
            const auto session = server.accounts().session(token);
            return session && session->second == deviceUuid;
        });
        QVERIFY(socket.listen());
        QProcessEnvironment online;
        online.insert(QStringLiteral("QUILL_API_BASE_URL"), server.baseUrl());
        online.insert(QStringLiteral("QUILL_SIGN_KEY"), signKey);
        online.insert(QStringLiteral("QUILL_SOCKET_URL"), socket.url().toString());
        online.insert(QStringLiteral("QUILL_JOURNEY_SMS"), smsFile);

        const Home a = makeHome(QStringLiteral("online-a"));
        const Home b = makeHome(QStringLiteral("online-b"));
        const auto serverChapter = [&author]() -> QString {
            for (const auto& [id, row] : FakeSync::state(author).rows[QStringLiteral("chapter")])
                if (row.value("type", 0) == 0)
                    return written(QString::fromStdString(row.value("content", std::string())));
            return QStringLiteral("<none>");
        };
        QCOMPARE(runStudio(a, QStringLiteral("writeOfflineThenLogIn"), online), 0);
        bool bookUp = false;
        for (const auto& [id, row] : FakeSync::state(author).rows[QStringLiteral("book")])
            bookUp = bookUp || row.value("name", std::string()) == bookName.toStdString();
        QVERIFY(bookUp);
        QCOMPARE(serverChapter(), typedKeys);

        QCOMPARE(runStudio(b, QStringLiteral("logInAndPull"), online), 0);
        QCOMPARE(serverChapter(), typedKeys + QStringLiteral(" from B"));
        // A writes while the server is out of reach, then meets B's line when it answers again.
        server.injectFault(QStringLiteral("/app/sync/state"),
                           FakeFault{FakeFault::Kind::httpStatus, 503, {}, -1});
        QCOMPARE(runStudio(a, QStringLiteral("editWhileSyncFails"), online), 0);
        QCOMPARE(serverChapter(), typedKeys + QStringLiteral(" from B"));
        server.clearFaults();
        QCOMPARE(runStudio(a, QStringLiteral("keepLocalVersion"), online), 0);
        QCOMPARE(serverChapter(), typedKeys + QStringLiteral(" from A"));
        QCOMPARE(runStudio(b, QStringLiteral("pullKeptVersion"), online), 0);
        QCOMPARE(runStudio(a, QStringLiteral("userMenuThenLogOut"), online), 0);
        // The book stays in the account's file for the next login; the offline file is empty.
        QCOMPARE(queryOne(a.database(QStringLiteral("writer_database_%1.db").arg(author.id)),
                          QStringLiteral("SELECT name FROM book"))
                     .toString(),
                 bookName);
        QCOMPARE(queryOne(a.database(), QStringLiteral("SELECT count(*) FROM book")).toInt(), 0);
    }

    // Hot keys as the X server delivers them: a studio on its own Xvfb, keys from xdotool.
    void hotKeysUnderRealX() {
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000))
            QSKIP("Xvfb cannot start here (scripts/bootstrap.sh installs it)");
        const auto stop = qScopeGuard([&xvfb] {
            xvfb.terminate();
            if (!xvfb.waitForFinished(3000))
                xvfb.kill();
        });
        QByteArray number;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                number += xvfb.readAllStandardOutput();
                return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
            },
            10000));
        if (!number.contains('\n'))
            QSKIP("Xvfb started but named no display");
        const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        const auto xdotool = [&display](const QString& keys) {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("DISPLAY"), display);
            p.setProcessEnvironment(e);
            p.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
            return p.waitForFinished(5000) && p.exitCode() == 0;
        };

        const Home home = makeHome(QStringLiteral("x11"));
        QProcessEnvironment x;
        x.insert(QStringLiteral("DISPLAY"), display);
        x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        auto child = launchStudio(home, QStringLiteral("bossKeyUnderX"), x);
        QFile steps(home.file(QStringLiteral("xsteps")));
        const auto lines = [&steps] {
            if (!steps.open(QIODevice::ReadOnly))
                return 0;
            const int n = int(steps.readAll().count('\n'));
            steps.close();
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1 || child->state() == QProcess::NotRunning, 120000);
        for (int press = 0; press < 4 && child->state() != QProcess::NotRunning; ++press) {
            QTest::qWait(200);
            QVERIFY(xdotool(QStringLiteral("ctrl+b")));
            QTRY_VERIFY_WITH_TIMEOUT(lines() >= press + 2 || child->state() == QProcess::NotRunning, 30000);
        }
        QCOMPARE(finishStudio(*child), 0);
    }

    void editorTools() {
        const Home home = makeHome(QStringLiteral("tools"));
        QCOMPARE(runStudio(home, QStringLiteral("editorTools")), 0);
        const auto chapters =
            queryRows(home.database(), QStringLiteral("SELECT title, content FROM book_chapter "
                                                      "WHERE type = 0 ORDER BY sort, id"));
        QCOMPARE(chapters.size(), 2);
        // The first chapter holds its oldest version again; the replaced text is a version too.
        const QString restored = written(chapters[0][1].toString());
        QVERIFY2(!restored.isEmpty() && QStringLiteral("风吹过山岗。风停了。").startsWith(restored),
                 qPrintable(restored));
        QVERIFY(queryOne(home.database(),
                         QStringLiteral("SELECT count(*) FROM book_chapter_history WHERE content "
                                        "LIKE '%雨吹过山岗。雨停了。%'"))
                    .toInt() > 0);
        QCOMPARE(written(chapters[1][1].toString()), QStringLiteral("晨光照在河面上。"));

        // Exported as TXT and as DOCX and imported back: three books of the same volumes,
        // chapters and text.
        QCOMPARE(runStudio(home, QStringLiteral("exportAndImport")), 0);
        const QString db = home.database();
        const auto books = queryRows(db, QStringLiteral("SELECT id, name FROM book ORDER BY createdAt"));
        QCOMPARE(books.size(), 3);
        // Each book as its volumes and chapters in order, with their text.
        const auto outline = [&db](const QString& bookId) {
            QStringList lines;
            const auto rows = queryRows(
                db, QStringLiteral(
                        "SELECT v.title, c.title, c.content FROM book_chapter c LEFT JOIN book_volume v "
                        "ON v.id = c.volumeId WHERE c.bookId = '%1' AND c.type = 0 ORDER BY v.sort, c.sort")
                        .arg(bookId));
            for (const auto& row : rows)
                lines << row[0].toString().trimmed() + QLatin1Char('|') + row[1].toString().trimmed() +
                             QLatin1Char('|') + written(row[2].toString());
            return lines.join(QLatin1Char('\n'));
        };
        const QString original = outline(books[0][0].toString());
        QVERIFY2(original.contains(restored) && original.contains(QStringLiteral("晨光照在河面上。")),
                 qPrintable(original));
        QCOMPARE(outline(books[1][0].toString()), original);
        QCOMPARE(outline(books[2][0].toString()), original);
    }
};

namespace {
// The studio process: start-up exactly as `main` runs it, then the named run's checks.
int studioMain(int argc, char** argv, const QString& run) {
    QStandardPaths::setTestModeEnabled(true);
    LogUtil::installPrintHook();
    ErrorHooks::installTerminateHandler();
    QuillApplication app(argc, argv);
    watchStrayWindows();
    AppStartupEnvironment env;
    int exitCode = -1;
    auto task = startStudio({}, env, exitCode);
    if (exitCode >= 0)
        return 100 + exitCode;
    StudioRuns runs;
    return QTest::qExec(&runs, {QString::fromLocal8Bit(argv[0]), run});
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--studio") == 0)
        return studioMain(argc, argv, QString::fromLocal8Bit(argv[2]));
    quill_test::prepareEnvironment();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quill"));
    TestJourneys journeys;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&journeys, argc, argv);
}

#include "tst_journeys.moc"
