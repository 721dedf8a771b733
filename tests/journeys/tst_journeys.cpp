#include "account/account.h"
#include "app/app_startup_environment.h"
#include "app/app_window.h"
#include "app/error_hooks.h"
#include "app/quill_application.h"
#include "app/studio_start.h"
#include "base/log_util.h"
#include "data/local/writer_db.h"
#include "journeys/studio_driver.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/editor_search_box_widget.h"
#include "pages/spelling/dialogs/spelling_rank_dialog.h"
#include "pages/spelling/dialogs/spelling_record_dialog.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/statistic/widgets/statistic_calendar_widget.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "services/sounds/keyboard_sound_output.h"
#include "services/sync/sync_util.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_rooms.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/fake_server/fake_sync.h"
#include "support/held_worker.h"
#include "support/test_env.h"
#include "support/x11_test_client.h"
#include "widget/overlay/overlay_host.h"
#include "widget/sync_handle_widget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QUuid>
#include <QWindow>

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSet>

#include <cmath>
#include <csignal>
#include <cstdio>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace journeys;
using quill_test::X11TestClient;

// A check of what the screen shows that may take a moment to come true. Pixel checks are costly:
// they are waited for once, without QTRY's second, longer wait on failure.
#define WAIT_VERIFY2(expr, messageExpression)                                                                \
    QVERIFY2(QTest::qWaitFor([&]() -> bool { return (expr); }, journeys::waitMs), messageExpression)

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
// Long enough that the day's bar on the statistics chart stands clear of its axis.
const QString committed = QStringLiteral("，他走得很慢。").repeated(300);
const QString secondLine = QStringLiteral("Dawn came.");

// What the studio tells an author whose library it cannot write, and what the editor shows when a
// save fails for that reason.
const QString readOnlyNotice = QStringLiteral("数据库文件只读：书籍只能查看，修改无法保存");
const QString readOnlySaveFailed =
    QStringLiteral("保存失败：数据库文件只读。未保存的文字仍在编辑器中，正在自动重试");
// The exit code of a studio run that could not make its library read-only.
constexpr int cannotMakeReadOnly = 77;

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

// The window's close button, wherever the author is; with data not yet in the cloud the studio
// asks, and the author closes anyway.
void closeWindow() {
    QVERIFY(click(QStringLiteral("关闭")));
    const auto closed = [] { return !window() || !window()->isVisible(); };
    QVERIFY2(QTest::qWaitFor([&] { return closed() || hasControl(QStringLiteral("直接关闭")); }, waitMs),
             qPrintable(QStringLiteral("the window stays; on screen:\n") + describeScreen()));
    if (!closed())
        QVERIFY(click(QStringLiteral("直接关闭")));
    QTRY_VERIFY(closed());
}

// The caption's close button on the shelf, as the author ends the day.
void quitStudio() {
    if (hasControl(QStringLiteral("返回")))
        QVERIFY(backToShelf());
    closeWindow();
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
const QString authorPassword = QStringLiteral("quill123");
const QString authorNick = QStringLiteral("夜行人");

// The code the fake server "sent" by SMS, as the author reads it off the phone.
QString waitForSmsCode(const QString& mobile) {
    QFile file(qEnvironmentVariable("QUILL_JOURNEY_SMS") + QLatin1Char('/') + mobile);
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
    const QString code = waitForSmsCode(authorMobile);
    if (code.isEmpty() || !fill(QStringLiteral("请输入验证码"), code) || !click(QStringLiteral("同意协议")) ||
        !click(QStringLiteral("确定")))
        return false;
    return QTest::qWaitFor([] { return hasControl(authorNick) || screenShows(authorNick); }, waitMs);
}

// Every control in reach carries a name a screen reader reads (its words, or what its icon
// means); the author's tools find it by that name.
bool everyControlNamed(const QString& where) {
    const QStringList unnamed = unnamedControls();
    if (unnamed.isEmpty())
        return true;
    QTest::qFail(
        qPrintable(QStringLiteral("controls without a name on %1:\n  %2").arg(where, unnamed.join(u"\n  "))),
        __FILE__, __LINE__);
    return false;
}

// The same login with the number and the password; `nick` shows once the author is in.
bool logInByPassword(const QString& mobile, const QString& password, const QString& nick) {
    if (!click(QStringLiteral("头像")) || !click(QStringLiteral("密码登录")) ||
        !fill(QStringLiteral("请输入手机号码"), mobile) || !fill(QStringLiteral("请输入密码"), password) ||
        !everyControlNamed(QStringLiteral("the login")) || !click(QStringLiteral("同意协议")) ||
        !click(QStringLiteral("确定")))
        return false;
    return QTest::qWaitFor([&nick] { return hasControl(nick) || screenShows(nick); }, waitMs);
}

// Resolves the chapter's sync conflict from the sync button: the list of conflicts, the chapter's
// comparison (which shows the cloud's `cloudText`), "保留本地版本"; true once the list is closed.
bool keepLocalInConflict(SyncHandleWidget* sync, const QString& cloudText) {
    if (!QTest::qWaitFor([sync] { return sync->label() == SyncHandleWidget::conflictLabel; }, waitMs)) {
        const QString db = WriterDB::instance().currentPath();
        const QString row =
            queryOne(db, QStringLiteral("SELECT content || ' / dirty ' || dirty || ' / conflict ' || "
                                        "conflict || ' / usn ' || usn FROM book_chapter WHERE type = 0"))
                .toString();
        QTest::qFail(
            qPrintable(QStringLiteral("no conflict: the sync button says \"%1\", the chapter is \"%2\"")
                           .arg(sync->label(), row)),
            __FILE__, __LINE__);
        return false;
    }
    if (!clickWidget(sync) || !click(chapterTitle) || !named(QStringLiteral("同步冲突")))
        return false;
    // The comparison reads both versions first.
    if (!QTest::qWaitFor([&cloudText] { return screenShows(cloudText); }, waitMs)) {
        QTest::qFail(qPrintable(QStringLiteral("the comparison does not show \"%1\"").arg(cloudText)),
                     __FILE__, __LINE__);
        return false;
    }
    if (!click(QStringLiteral("保留本地版本")) || !click(QStringLiteral("确定")))
        return false;
    // The comparison closes and the chapter leaves the list, which the author closes.
    if (!QTest::qWaitFor([] { return !screenShows(QStringLiteral("同步冲突")) && !hasControl(chapterTitle); },
                         waitMs) ||
        !click(QStringLiteral("关闭")))
        return false;
    return QTest::qWaitFor([] { return !screenShows(QStringLiteral("章节冲突列表")); }, waitMs);
}

// Waits until a toast has told the author `text` (since the last look at what was told).
bool toastShows(const QString& text) {
    QStringList seen;
    if (QTest::qWaitFor(
            [&] {
                seen << takeTold().toasts;
                return seen.contains(text);
            },
            waitMs))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("no toast \"%1\"; told: %2").arg(text, seen.join(u", "))),
                 __FILE__, __LINE__);
    return false;
}

// The sync button in reach (shelf or editor).
SyncHandleWidget* syncButton() {
    return qobject_cast<SyncHandleWidget*>(control(QStringLiteral("云同步")));
}

// A sync from the button in reach, waited for until its run has ended. The sync engine is asked,
// not the button's turning icon: on a loaded machine a short run may start and end between two
// looks at the icon.
bool syncNow() {
    SyncUtil& engine = SyncUtil::instance();
    // A click while another run goes on starts none: that run is let end first.
    if (!QTest::qWaitFor([&engine] { return !engine.isSyncing; }, 3 * waitMs))
        return false;
    QPointer<SyncHandleWidget> button = syncButton();
    QSignalSpy ended(&engine, &SyncUtil::runFinished);
    if (!button || !clickWidget(button))
        return false;
    // The click starts the run only after the checks it makes first, so the engine may not be
    // syncing yet when it returns: the run is waited for until it has ended. With chapters in
    // conflict the click opens their list instead and starts none.
    return QTest::qWaitFor([&] { return ended.count() > 0 || screenShows(QStringLiteral("章节冲突列表")); },
                           3 * waitMs) &&
           button;
}

// Waits until the book's one chapter holds `text` in the writing database (after the save that
// follows the keys).
bool storedChapterIs(const QString& text) {
    const QString db = WriterDB::instance().currentPath();
    QString stored;
    if (QTest::qWaitFor(
            [&] {
                stored =
                    written(queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0"))
                                .toString());
                return stored == text;
            },
            waitMs))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("stored \"%1\", not \"%2\"").arg(stored, text)), __FILE__,
                 __LINE__);
    return false;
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
    const QImage image = grabbed(field);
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

// The lines of text drawn in a field, read off its pixels: the rows that hold text (a pixel in
// strong contrast to the ground) form one band per line.
struct TextBands {
    QList<std::pair<int, int>> bands; // first row, height
    qint64 ink = 0;                   // pixels of text
    int lines() const { return int(bands.size()); }
    // The usual height of a line's letters, and the usual distance from one line to the next.
    double height() const {
        QList<int> h;
        for (const auto& [top, rows] : bands)
            h << rows;
        std::sort(h.begin(), h.end());
        return h.isEmpty() ? 0 : h.at(h.size() / 2);
    }
    double pitch() const {
        QList<int> d;
        for (qsizetype i = 1; i < bands.size(); ++i)
            d << bands.at(i).first - bands.at(i - 1).first;
        std::sort(d.begin(), d.end());
        return d.isEmpty() ? 0 : d.at(d.size() / 2);
    }
};

TextBands textBands(QWidget* field) {
    const QImage image = grabbed(field);
    const QRgb ground = textContrast(field).first;
    QHash<QRgb, bool> isInk;
    TextBands out;
    int top = -1;
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            auto it = isInk.constFind(c);
            if (it == isInk.cend())
                it = isInk.insert(c, contrast(c, ground) >= 2);
            ink += *it ? 1 : 0;
        }
        out.ink += ink;
        if (ink > 0 && top < 0)
            top = y;
        if ((ink == 0 || y == image.height() - 1) && top >= 0) {
            out.bands.append({top, y - top});
            top = -1;
        }
    }
    return out;
}

// What the typing sounds ask the sound output to play. Nothing on screen shows a sound and the
// journey has no audio device: the manager's output seam is the one place a press can be heard.
class CountingSoundOutput : public KeyboardSoundOutput {
public:
    int plays = 0;
    void play(const QString&, const QString&, double, double) override { ++plays; }
};

// The editor's toolbar (its settings buttons share names with the catalogue's "更多").
QWidget* editorToolbar() {
    QWidget* font = control(QStringLiteral("字体"));
    return font ? font->parentWidget() : nullptr;
}

// Opens or closes one of the toolbar's settings panels ("字体", "排版", "主题", "更多").
bool toggleSettingsPanel(const QString& name) {
    QWidget* toolbar = editorToolbar();
    return toolbar && click(name, Qt::LeftButton, toolbar);
}

// Every control an author can reach now that has a name.
QList<QWidget*> namedControls() {
    QList<QWidget*> all;
    for (QWidget* w : QApplication::allWidgets())
        if (!w->accessibleName().isEmpty() && reachable(w->accessibleName()).contains(w))
            all << w;
    return all;
}

// Opens the drop-down box named `title` and returns the rows it shows (the controls that came
// with it).
QList<QWidget*> openDropdown(const QString& title) {
    QWidget* box = control(title);
    if (!box)
        return {};
    const QList<QWidget*> before = namedControls();
    if (!clickWidget(box))
        return {};
    QList<QWidget*> rows;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            rows = namedControls();
            rows.removeIf([&before](QWidget* w) { return before.contains(w); });
            return rows.size() >= 2;
        },
        waitMs));
    return rows;
}

// The row of a drop-down with the largest number among those in view.
QWidget* largestRow(const QList<QWidget*>& rows) {
    QWidget* best = nullptr;
    for (QWidget* row : rows)
        if (!best || row->accessibleName().toDouble() > best->accessibleName().toDouble())
            best = row;
    return best;
}

// The accent colour of figures and charts.
constexpr QRgb accent = 0xFF0099FF;

int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// How much of the image its commonest colour covers: nine tenths of a pane of text on a flat
// ground (the text's antialiased edges bring many colours, but few pixels), a fifth over the
// built-in pictures.
double commonestShare(const QImage& image) {
    QHash<QRgb, int> counts;
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, ++counts[image.pixel(x, y)]);
    const qint64 all = qint64(image.width()) * image.height();
    return all > 0 ? double(most) / double(all) : 1.0;
}

// The paragraphs of a DOCX file as another program reads them: word/document.xml taken out by
// unzip and parsed by python's standard XML parser, one line per paragraph ("" when unreadable).
QString docxParagraphs(const QString& path) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("word/document.xml")});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                 "w = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
                                 "root = ET.fromstring(sys.stdin.buffer.read())\n"
                                 "for p in root.iter(w + 'p'):\n"
                                 "    sys.stdout.buffer.write(''.join(t.text or '' for t in p.iter(w + 't'))"
                                 ".encode() + b'\\n')\n")});
    python.write(unzip.readAllStandardOutput());
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The studio's own log of this run: every request it sends is logged, and so is its answer or
// failure. The count of the two tells whether any request is still under way.
QString runLog() {
    return capturedLog();
}

// Waits until every request the studio sent has been answered (or has failed), and the requests
// whose paths are named have been among them.
bool requestsSettled(const QStringList& paths) {
    return QTest::qWaitFor(
        [&paths] {
            const QString log = runLog();
            for (const QString& path : paths)
                if (!QRegularExpression(QStringLiteral("请求响应\\[[^\\]]*\\] url: \\S*") +
                                        QRegularExpression::escape(path))
                         .match(log)
                         .hasMatch())
                    return false;
            // Each request sent has had its answer (requests sent while start-up logged less are
            // not seen going out, only coming back).
            QHash<QString, int> open;
            static const QRegularExpression sent(QStringLiteral("发送请求 url: ([^,\\s]+)"));
            static const QRegularExpression answered(QStringLiteral("请求响应\\[[^\\]]*\\] url: ([^,\\s]+)"));
            for (auto it = sent.globalMatch(log); it.hasNext();)
                ++open[it.next().captured(1)];
            for (auto it = answered.globalMatch(log); it.hasNext();)
                --open[it.next().captured(1)];
            return std::all_of(open.cbegin(), open.cend(), [](int n) { return n <= 0; });
        },
        60000);
}

// The writing-room race: the room, the second author, and how much each writes while it runs.
const QString roomName = QStringLiteral("夜行赛");
const QString roomPassword = QStringLiteral("246810");
constexpr int raceTarget = 1000;
const QString guestMobile = QStringLiteral("13900000000");
const QString guestPassword = QStringLiteral("quill456");
const QString guestNick = QStringLiteral("晨读者");
constexpr int ownerTyped = 30;
constexpr int guestTyped = 20;

// The room's start countdown counts ten seconds; its steps are shortened to a tenth here (the
// lines and the end of the countdown stay as they are).
void raceTiming() {
    if (SpellingLogic* session = SpellingLogic::find())
        session->setTiming({.countdownLeadMs = 25, .countdownStepMs = 100, .exitNoticeDelayMs = 25});
}

// The side bar's rooms tab; while the author sits in a room its floating bubble has the same
// name, and the tab is the wide row of the two.
bool clickRoomsTab() {
    QWidget* tab = nullptr;
    const bool found = QTest::qWaitFor(
        [&tab] {
            for (QWidget* w : reachable(QStringLiteral("拼字房间")))
                if (w->width() > 100)
                    tab = w;
            return tab != nullptr;
        },
        waitMs);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no rooms tab; on screen:\n") + describeScreen()), __FILE__,
                     __LINE__);
    return found && clickWidget(tab);
}

// The room's chat as a screen reader reads it (its lines are painted): true once `line` (a sender
// and what was said, "晨读者：你好", or a notice) is among its items.
bool chatReads(const QString& line) {
    QStringList items;
    if (QTest::qWaitFor(
            [&] {
                items = spokenItems(QStringLiteral("聊天记录"));
                return items.contains(line);
            },
            waitMs))
        return true;
    QTest::qFail(
        qPrintable(
            QStringLiteral("the chat does not read \"%1\"; it reads: %2").arg(line, items.join(u" | "))),
        __FILE__, __LINE__);
    return false;
}

// The countdown of the start runs in the room's chat down to "1"; then the room closes and the
// author is back where the room was opened.
bool countdownEnds() {
    // The room's own lines are said by "房间管理员".
    if (!chatReads(QStringLiteral("房间管理员：拼字将在10秒倒计时结束后开始，请各位做好准备！")))
        return false;
    return QTest::qWaitFor([] { return !hasControl(QStringLiteral("请输入消息")); }, waitMs);
}

// Opens the book's chapter from the shelf and types this author's share, key by key, while the
// contest runs; returns the count typed once the other side has typed its share too.
int writeInTheRace(const QString& me, const QString& other) {
    const int count = me == QStringLiteral("owner") ? ownerTyped : guestTyped;
    if (!click(QStringLiteral("码字台")) || !click(bookName))
        return -1;
    QTextEdit* content = contentField();
    if (!content || !clickWidget(content))
        return -1;
    QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
    type(typingPattern(count));
    markStep(me + QStringLiteral("-typed"));
    return awaitStep(other + QStringLiteral("-typed")) ? count : -1;
}

// The ranking, opened from the floating entry while the contest runs (or already open once it
// has ended), shows each author with the count written.
bool rankingShows(const QList<std::pair<QString, int>>& counts) {
    if (!hasControl(QStringLiteral("拼字排行")) && !screenShows(QStringLiteral("拼字排行"))) {
        if (!click(QStringLiteral("拼字房间")) || !named(QStringLiteral("拼字排行")))
            return false;
    }
    // The rows paint their counts, which have no name of their own: read as the dialog draws them.
    const auto drawnRows = [] {
        QStringList rows;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* ranking = qobject_cast<SpellingRankContent*>(w); ranking && ranking->isVisible())
                for (const auto& row : ranking->rowViews())
                    rows << row.nick + QLatin1Char(' ') + row.words;
        return rows;
    };
    for (const auto& [nick, count] : counts) {
        const QString figure = QString::number(count) + QStringLiteral("字");
        const auto shown = [&] {
            const QStringList rows = drawnRows();
            return std::any_of(rows.cbegin(), rows.cend(), [&](const QString& row) {
                return row.contains(nick) && row.endsWith(figure);
            });
        };
        if (!QTest::qWaitFor(shown, waitMs)) {
            QTest::qFail(qPrintable(QStringLiteral("the ranking does not show %1 with %2: %3")
                                        .arg(nick, figure, drawnRows().join(u'|'))),
                         __FILE__, __LINE__);
            return false;
        }
    }
    return click(QStringLiteral("关闭")) &&
           QTest::qWaitFor([&drawnRows] { return drawnRows().isEmpty(); }, waitMs);
}

// The lobby's "拼字记录" lists the contest with what this author wrote of the target.
bool contestInRecords(int written) {
    if (visible<QTextEdit>(QStringLiteral("正文")) && !backToShelf())
        return false;
    if (!clickRoomsTab() || !click(QStringLiteral("拼字记录")))
        return false;
    // The rows are painted, with no name of their own: read as the list draws them.
    const auto rows = [] {
        QStringList all;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* list = qobject_cast<SpellingRecordList*>(w); list && list->isVisible())
                all << list->rowTexts();
        return all;
    };
    const QString progress = QStringLiteral("%1字 / 目标%2字").arg(written).arg(raceTarget);
    const auto listed = [&] {
        const QStringList all = rows();
        return std::any_of(all.cbegin(), all.cend(),
                           [&](const QString& row) { return row.contains(progress); });
    };
    if (!QTest::qWaitFor(listed, waitMs)) {
        QTest::qFail(
            qPrintable(QStringLiteral("the records do not show \"%1\": %2").arg(progress, rows().join(u'|'))),
            __FILE__, __LINE__);
        return false;
    }
    // Closed, and gone before the author goes on.
    return click(QStringLiteral("关闭")) && QTest::qWaitFor([&rows] { return rows().isEmpty(); }, waitMs);
}

// The studio side: each slot is one run of the studio, composed by start-up in this process.
class StudioRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Start-up awaits some of its steps: the run begins once the window shows its first page.
    void init() {
        captureLog();
        QTRY_VERIFY_WITH_TIMEOUT(window() && static_cast<AppWindow*>(window())->root(), 60000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // A desktop's window manager gives the new window the keyboard; offscreen nobody does.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanupTestCase() { releaseLog(); }

    // Nothing but the studio's window showed on the desktop during the run.
    void cleanup() {
        if (QTest::currentTestFailed())
            markStep(failedStep);
        const QStringList stray = takeStrayWindows();
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("windows of their own: ") + stray.join(u", ")));
    }

    // Follows the lines of QUILL_JOURNEY_SCRIPT ("click NAME", "rclick NAME", "type TEXT", "key HEX",
    // "dump", "unnamed" (controls without a name), "state" (the window's state), "wait MS", "grab FILE",
    // "told" (toasts and dialogs so far)): a way to walk the studio while writing a journey, started by hand
    // as `tst_journeys --studio explore` with HOME and the XDG folders in a sandbox.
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
            else if (verb == QLatin1String("unnamed"))
                std::printf("---- unnamed controls\n%s\n", qPrintable(unnamedControls().join(u'\n')));
            else if (verb == QLatin1String("grab"))
                window()->grab().save(arg);
            else if (verb == QLatin1String("told")) {
                const Told told = takeTold();
                std::printf("---- toasts: %s\n---- dialogs: %s\n", qPrintable(told.toasts.join(u" | ")),
                            qPrintable(told.dialogs.join(u" | ")));
            }
        }
    }

    // First start, offline: a book from the empty shelf, a chapter, typing, back to the shelf.
    void writeFirstChapter() {
        QVERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        QVERIFY(everyControlNamed(QStringLiteral("the shelf")));
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        QTRY_COMPARE(QApplication::focusWidget(), content);
        QVERIFY(everyControlNamed(QStringLiteral("the editor")));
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

    // A library the studio may read but not write (QUILL_JOURNEY_READ_ONLY), whose one chapter
    // holds QUILL_JOURNEY_TEXT.
    void readOnlyLibrary() {
        QTRY_VERIFY2(hasControl(bookName), qPrintable(describeScreen()));
        QVERIFY(toastShows(readOnlyNotice));
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), qEnvironmentVariable("QUILL_JOURNEY_TEXT"));
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" More."));
        // The editor says that the text is not stored, and keeps it.
        QVERIFY(named(readOnlySaveFailed));
        QVERIFY(written(content->toPlainText()).endsWith(QStringLiteral(" More.")));
        // Leaving, the author is asked what becomes of it, and lets it go.
        QVERIFY(click(QStringLiteral("返回")));
        QVERIFY(click(QStringLiteral("导出或放弃")));
        QVERIFY(click(QStringLiteral("放弃修改")));
        QTRY_VERIFY(!visible<QTextEdit>(QStringLiteral("正文")));
        QTRY_VERIFY(hasControl(bookName));
        QVERIFY(!takeTold().toasts.contains(readOnlyNotice));
        closeWindow();
    }

    // The pane's text stays readable across theme switches with the chapter open.
    void switchThemeWithChapterOpen() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        const QString line = QStringLiteral("MWMWMWMWMWMWMWMWMWMW MWMWMWMWMWMW");
        // Light and dark in turn while the author goes on typing: each switch leaves the text
        // readable and takes nothing of it.
        const QRgb lightGround = textContrast(content).first;
        for (int round = 0; round < 6; ++round) {
            QVERIFY(clickWidget(content));
            QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
            type(line);
            key(Qt::Key_Return);
            QVERIFY(click(QStringLiteral("切换主题")));
            const bool dark = round % 2 == 0;
            WAIT_VERIFY2((std::abs(luminance(textContrast(content).first) - luminance(lightGround)) > 0.3) ==
                             dark,
                         qPrintable(QStringLiteral("round %1: the ground stays %2")
                                        .arg(round)
                                        .arg(textContrast(content).first, 8, 16)));
            const auto [ground, shown] = textContrast(content);
            QVERIFY2(shown >= 3, qPrintable(QStringLiteral("round %1: text contrast %2 on ground %3")
                                                .arg(round)
                                                .arg(shown)
                                                .arg(ground, 8, 16)));
        }
        QCOMPARE(written(content->toPlainText()), (line + QLatin1Char('\n')).repeated(6));
        QCOMPARE(textContrast(content).first, lightGround);

        // The text style from the settings panel "字体", each step seen on the drawn text.
        content->clearFocus(); // no caret in the pictures
        const TextBands plain = textBands(content);
        QVERIFY2(plain.lines() >= 4, qPrintable(QString::number(plain.lines())));
        QVERIFY(toggleSettingsPanel(QStringLiteral("字体")));
        QVERIFY(everyControlNamed(QStringLiteral("the font settings")));
        const auto sizes = openDropdown(QStringLiteral("字体大小"));
        QWidget* size = largestRow(sizes);
        QVERIFY(size);
        QVERIFY(clickWidget(size));
        WAIT_VERIFY2(
            textBands(content).height() > plain.height() * 1.2,
            qPrintable(QStringLiteral("%1 → %2").arg(plain.height()).arg(textBands(content).height())));
        const TextBands larger = textBands(content);
        QWidget* spacing = largestRow(openDropdown(QStringLiteral("行间距设置")));
        QVERIFY(spacing);
        QVERIFY(clickWidget(spacing));
        WAIT_VERIFY2(
            textBands(content).pitch() > larger.pitch() * 1.15,
            qPrintable(QStringLiteral("%1 → %2").arg(larger.pitch()).arg(textBands(content).pitch())));
        const TextBands spaced = textBands(content);
        QWidget* bold = control(QStringLiteral("字体加粗"));
        QVERIFY(bold);
        QVERIFY(clickWidget(bold));
        WAIT_VERIFY2(textBands(content).ink > spaced.ink * 1.15,
                     qPrintable(QStringLiteral("%1 → %2").arg(spaced.ink).arg(textBands(content).ink)));
        // Another font: the drawn text changes and stays readable.
        const QImage before = grabbed(content);
        const QList<QWidget*> fonts = openDropdown(QStringLiteral("字体设置"));
        QVERIFY2(fonts.size() >= 2, "only one font to choose from");
        // The list opens at the font in use, the first one; the next one down is taken.
        QList<QWidget*> inOrder = fonts;
        std::sort(inOrder.begin(), inOrder.end(), [](QWidget* a, QWidget* b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        QWidget* nextFont = inOrder.at(1);
        QVERIFY(clickWidget(nextFont));
        WAIT_VERIFY2(grabbed(content) != before, "the text looks as it did in the former font");
        QVERIFY(textContrast(content).second >= 3);
        QVERIFY(toggleSettingsPanel(QStringLiteral("字体")));

        // A background picture from "主题": the pane shows it, the text on it stays readable, and
        // in dark mode the page's dark ground replaces it.
        QVERIFY(toggleSettingsPanel(QStringLiteral("排版")));
        QVERIFY(everyControlNamed(QStringLiteral("the layout settings")));
        QVERIFY(toggleSettingsPanel(QStringLiteral("排版")));
        QVERIFY(toggleSettingsPanel(QStringLiteral("主题")));
        QVERIFY(everyControlNamed(QStringLiteral("the theme settings")));
        // The first of the built-in pictures.
        QVERIFY(click(QStringLiteral("背景1")));
        WAIT_VERIFY2(commonestShare(grabbed(content)) < 0.5,
                     qPrintable(QStringLiteral("no picture behind the text: one colour covers %1 of the pane")
                                    .arg(commonestShare(grabbed(content)))));
        QVERIFY(toggleSettingsPanel(QStringLiteral("主题")));
        content->clearFocus();
        QVERIFY2(textContrast(content).second >= 3,
                 qPrintable(QString::number(textContrast(content).second)));
        QVERIFY(click(QStringLiteral("切换主题")));
        WAIT_VERIFY2(luminance(textContrast(content).first) < 0.1, "no dark ground in dark mode");
        QVERIFY(textContrast(content).second >= 3);
        QVERIFY(click(QStringLiteral("切换主题")));
        WAIT_VERIFY2(commonestShare(grabbed(content)) < 0.5, "the picture is not back after dark mode");
        QCOMPARE(written(content->toPlainText()), (line + QLatin1Char('\n')).repeated(6));
        quitStudio();
    }

    // Typing sounds switched on in the editor's settings: every key typed into the chapter asks
    // for a sound; switched off again, none does.
    void typingSounds() {
        static CountingSoundOutput output;
        KeyboardSoundManager::instance().setOutput(&output);
        const auto unhook = qScopeGuard([] { KeyboardSoundManager::instance().setOutput(nullptr); });
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        const QString keys = QStringLiteral("nightfalls");
        type(keys);
        QTRY_COMPARE(written(content->toPlainText()), keys);
        QCOMPARE(output.plays, 0);

        const auto switchSounds = [](bool on) {
            if (!toggleSettingsPanel(QStringLiteral("更多")))
                return false;
            QWidget* toggle = control(QStringLiteral("码字音效"));
            if (!toggle || !clickWidget(toggle))
                return false;
            // The sound rows follow the switch.
            if (!QTest::qWaitFor([on] { return screenShows(QStringLiteral("音效选择")) == on; }, waitMs))
                return false;
            return toggleSettingsPanel(QStringLiteral("更多"));
        };
        QVERIFY(switchSounds(true));
        QVERIFY(clickWidget(content));
        type(keys);
        QTRY_COMPARE(written(content->toPlainText()), keys + keys);
        QCOMPARE(output.plays, int(keys.size()));

        QVERIFY(switchSounds(false));
        QVERIFY(clickWidget(content));
        type(keys);
        QTRY_COMPARE(written(content->toPlainText()), keys + keys + keys);
        QCOMPARE(output.plays, int(keys.size()));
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
        QVERIFY(logInByPassword(authorMobile, authorPassword, authorNick));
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
        QVERIFY(keepLocalInConflict(sync, QStringLiteral(" from B")));
        // The resolution starts a sync of its own, which ends the conflict.
        QTRY_COMPARE_WITH_TIMEOUT(sync->label(), SyncHandleWidget::syncLabel, waitMs);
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

    // Two computers at once on one account, the same chapter open in both. This one writes and
    // syncs first, then takes what the other kept after its conflict.
    void sameChapterFirst() {
        const QString base = qEnvironmentVariable("QUILL_JOURNEY_TEXT");
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), base);
        markStep(QStringLiteral("a-open"));
        QVERIFY(awaitStep(QStringLiteral("b-open")));
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" and A"));
        QTRY_COMPARE(written(content->toPlainText()), base + QStringLiteral(" and A"));
        // A sync takes what is stored: the line is let reach the database first, as an author
        // sees the count in the catalogue before syncing.
        QVERIFY(storedChapterIs(base + QStringLiteral(" and A")));
        QVERIFY(syncNow());
        markStep(QStringLiteral("a-synced"));
        QVERIFY(awaitStep(QStringLiteral("b-resolved")));
        QVERIFY(syncNow());
        // The sync brings B's version into the database, and the open pane follows it.
        const QString db = WriterDB::instance().currentPath();
        const auto stored = [&db] {
            return written(
                queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0")).toString());
        };
        WAIT_VERIFY2(stored() == base + QStringLiteral(" and B"),
                     qPrintable(QStringLiteral("stored \"%1\", the sync button says \"%2\"")
                                    .arg(stored(), syncButton() ? syncButton()->label() : QString())));
        QTRY_COMPARE(written(content->toPlainText()), base + QStringLiteral(" and B"));
        markStep(QStringLiteral("a-done"));
        quitStudio();
    }

    // The other computer writes the same chapter meanwhile, syncs into the conflict and keeps its
    // own version.
    void sameChapterSecond() {
        const QString base = qEnvironmentVariable("QUILL_JOURNEY_TEXT");
        QVERIFY(click(bookName));
        QTextEdit* content = contentField();
        QVERIFY(content);
        QTRY_COMPARE(written(content->toPlainText()), base);
        markStep(QStringLiteral("b-open"));
        QVERIFY(awaitStep(QStringLiteral("a-open")));
        // Written after the other's line is up, so this edit is the later one: the server's older
        // copy then meets it as a conflict (an earlier edit would give way to it by the rule, into
        // the chapter's history).
        QVERIFY(awaitStep(QStringLiteral("a-synced")));
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" and B"));
        QTRY_COMPARE(written(content->toPlainText()), base + QStringLiteral(" and B"));
        QVERIFY(storedChapterIs(base + QStringLiteral(" and B")));
        QVERIFY(syncNow());
        SyncHandleWidget* sync = syncButton();
        QVERIFY(sync);
        QVERIFY(keepLocalInConflict(sync, QStringLiteral(" and A")));
        // The label returns as soon as the resolution is written; the sync the resolution starts
        // takes the kept version up, and the row is clean only once the server holds it.
        QTRY_COMPARE(sync->label(), SyncHandleWidget::syncLabel);
        QTRY_COMPARE(written(content->toPlainText()), base + QStringLiteral(" and B"));
        const QString db = WriterDB::instance().currentPath();
        WAIT_VERIFY2(queryOne(db, QStringLiteral("SELECT dirty FROM book_chapter WHERE type = 0")).toInt() ==
                         0,
                     "the kept version is not up");
        markStep(QStringLiteral("b-resolved"));
        QVERIFY(awaitStep(QStringLiteral("a-done")));
        quitStudio();
    }

    // An author whose studio cannot reach a server: the start tells it at most once, never in a
    // dialog; going from tab to tab tells nothing; the rooms tab says the server is out of reach.
    void serverOutOfReach() {
        const bool signedIn = qEnvironmentVariableIntValue("QUILL_JOURNEY_SIGNED_IN") == 1;
        QTRY_VERIFY(screenShows(signedIn ? authorNick : QStringLiteral("单机模式·未登录")));
        // The checks the main window runs after it opens (version, and the user's record when signed
        // in) have failed before the count is taken.
        QStringList startChecks{QStringLiteral("/app/version")};
        if (signedIn)
            startChecks << QStringLiteral("/app/user/info");
        QVERIFY2(requestsSettled(startChecks), qPrintable(runLog().right(4000)));
        // A toast waiting behind another shows once that one has gone.
        const auto toastsShown = [] {
            return QTest::qWaitFor([] { return overlay()->visibleToast().isEmpty(); }, waitMs);
        };
        QVERIFY(toastsShown());
        const Told atStart = takeTold();

        // Tab after tab, three times over, then the rooms tab once more.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(click(QStringLiteral("数据统计")));
            QVERIFY(named(QStringLiteral("今日")));
            QVERIFY(click(QStringLiteral("拼字房间")));
            QVERIFY(named(QStringLiteral("拼字记录")));
            QVERIFY(click(QStringLiteral("码字台")));
            QVERIFY(named(QStringLiteral("点击新建书籍")));
            QVERIFY(requestsSettled({}));
        }
        QVERIFY(click(QStringLiteral("拼字房间")));
        QVERIFY(requestsSettled({}));
        QVERIFY(toastsShown());
        const Told clicking = takeTold();

        // The rooms tab: signed out it asks for a login; signed in it cannot list rooms and says
        // why, rather than that there are none (the notice is painted; it is read by its name).
        QVERIFY(named(signedIn ? QStringLiteral("连接错误") : QStringLiteral("单机模式不能参加拼字")));
        QVERIFY2(!screenShows(QStringLiteral("暂无拼字房")),
                 "the rooms tab says \"暂无拼字房\" with the server out of reach");
        QVERIFY(everyControlNamed(QStringLiteral("the rooms lobby")));

        // At most one "连接错误" in the whole run, no dialog the author did not ask for, and
        // nothing told on the clicks.
        const QString told = QStringLiteral("at start: %1 / %2; on the clicks: %3 / %4")
                                 .arg(atStart.toasts.join(u", "), atStart.dialogs.join(u", "),
                                      clicking.toasts.join(u", "), clicking.dialogs.join(u", "));
        QVERIFY2(atStart.toasts.count(QStringLiteral("连接错误")) +
                         clicking.toasts.count(QStringLiteral("连接错误")) <=
                     1,
                 qPrintable(told));
        QVERIFY2(atStart.dialogs.isEmpty() && clicking.dialogs.isEmpty(), qPrintable(told));
        QVERIFY2(clicking.toasts.isEmpty(), qPrintable(told));
        quitStudio();
    }

    // A race in a writing room, the owner's side: creates the room with a password, chats,
    // starts the contest once the guest is ready, writes, reads the ranking, finishes the target,
    // and finds the contest among the records.
    void raceOwner() {
        QVERIFY(logInByPassword(authorMobile, authorPassword, authorNick));
        QVERIFY(openNewChapter());
        type(QStringLiteral("起笔。"));
        QVERIFY(backToShelf());
        raceTiming();
        QVERIFY(click(QStringLiteral("拼字房间")));
        QVERIFY(click(QStringLiteral("创建房间")));
        QVERIFY(fill(QStringLiteral("房间名称"), roomName));
        QVERIFY(fill(QStringLiteral("拼字目标"), QString::number(raceTarget)));
        QVERIFY(fill(QStringLiteral("最大人数"), QStringLiteral("4")));
        QVERIFY(fill(QStringLiteral("房间密码"), roomPassword));
        QVERIFY(click(QStringLiteral("创建房间")));
        QVERIFY(control(QStringLiteral("请输入消息")));
        QVERIFY(everyControlNamed(QStringLiteral("the writing room")));
        markStep(QStringLiteral("created"));

        QVERIFY(awaitStep(QStringLiteral("joined")));
        QTRY_VERIFY(screenShows(guestNick));
        QVERIFY(chatReads(guestNick + QStringLiteral("：你好，开始吧")));
        QVERIFY(fill(QStringLiteral("请输入消息"), QStringLiteral("来吧")));
        QVERIFY(click(QStringLiteral("发送")));
        QVERIFY(chatReads(authorNick + QStringLiteral("：来吧")));
        QVERIFY(awaitStep(QStringLiteral("ready")));
        QVERIFY(click(QStringLiteral("开始拼字")));
        QVERIFY(countdownEnds());

        const int typed = writeInTheRace(QStringLiteral("owner"), QStringLiteral("guest"));
        QVERIFY(typed > 0);
        QVERIFY(rankingShows({{authorNick, typed}, {guestNick, guestTyped}}));
        markStep(QStringLiteral("owner-ranked"));

        // The guest has left; the owner writes the rest of the target at once (a long phrase from
        // the input method), which ends the contest: the ranking opens by itself.
        QVERIFY(awaitStep(QStringLiteral("guest-left")));
        takeTold();
        QTextEdit* content = contentField();
        QVERIFY(content);
        QVERIFY(clickWidget(content));
        QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
        commitInputMethod(QString(raceTarget, QChar(u'夜')));
        QVERIFY(named(QStringLiteral("拼字排行")));
        // The author goes on typing while the ranking opens: every letter reaches the chapter.
        const QString after = QStringLiteral("the last words");
        type(after);
        QTRY_VERIFY2(written(content->toPlainText()).endsWith(after),
                     qPrintable(written(content->toPlainText()).right(after.size())));
        QVERIFY(toastShows(QStringLiteral("拼字房拼字结束")));
        QVERIFY(rankingShows({{authorNick, typed + raceTarget}, {guestNick, guestTyped}}));
        QVERIFY(contestInRecords(typed + raceTarget));
        quitStudio();
    }

    // The guest's side: finds the room, joins it with the password, chats, gets ready, writes,
    // reads the ranking, leaves the running contest, and finds it among the records.
    void raceGuest() {
        QVERIFY(logInByPassword(guestMobile, guestPassword, guestNick));
        QVERIFY(openNewChapter());
        type(QStringLiteral("起笔。"));
        QVERIFY(backToShelf());
        raceTiming();
        QVERIFY(awaitStep(QStringLiteral("created")));
        QVERIFY(click(QStringLiteral("拼字房间")));
        QVERIFY(click(QStringLiteral("刷新")));
        QVERIFY(click(roomName));
        QVERIFY(fill(QStringLiteral("请输入房间密码 6位数字"), roomPassword));
        QVERIFY(click(QStringLiteral("进入房间")));
        QVERIFY(control(QStringLiteral("请输入消息")));
        QTRY_VERIFY(screenShows(authorNick));
        markStep(QStringLiteral("joined"));
        QVERIFY(fill(QStringLiteral("请输入消息"), QStringLiteral("你好，开始吧")));
        QVERIFY(click(QStringLiteral("发送")));
        QVERIFY(chatReads(authorNick + QStringLiteral("：来吧")));
        QVERIFY(click(QStringLiteral("准备")));
        QVERIFY(control(QStringLiteral("取消")));
        markStep(QStringLiteral("ready"));
        QVERIFY(countdownEnds());

        const int typed = writeInTheRace(QStringLiteral("guest"), QStringLiteral("owner"));
        QCOMPARE(typed, guestTyped);
        QVERIFY(rankingShows({{authorNick, ownerTyped}, {guestNick, guestTyped}}));
        QVERIFY(awaitStep(QStringLiteral("owner-ranked")));

        // Leaving a running contest: back in the room from the lobby's card, "退出房间".
        QVERIFY(backToShelf());
        QVERIFY(clickRoomsTab());
        QVERIFY(click(QStringLiteral("进入房间")));
        QVERIFY(click(QStringLiteral("更多")));
        QVERIFY(click(QStringLiteral("退出房间")));
        QVERIFY(click(QStringLiteral("确定")));
        QTRY_VERIFY(!hasControl(QStringLiteral("请输入消息")));
        QTRY_VERIFY(!hasControl(QStringLiteral("进入房间")));
        markStep(QStringLiteral("guest-left"));
        QVERIFY(contestInRecords(guestTyped));
        quitStudio();
    }

    // Offline with a chapter open, the author logs in from the editor's sync button and types on
    // at once. The merge of the offline books waits behind a slow disk (a held database worker,
    // as a large library keeps it busy) until a save of those keys has started: the keys stay in
    // the chapter, and no toast speaks of another device.
    void logInFromTheEditor() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        type(typedKeys);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys);
        QVERIFY(clickWidget(syncButton()));
        QVERIFY(click(QStringLiteral("登录")));
        QVERIFY(click(QStringLiteral("密码登录")));
        QVERIFY(fill(QStringLiteral("请输入手机号码"), authorMobile));
        QVERIFY(fill(QStringLiteral("请输入密码"), authorPassword));
        QVERIFY(click(QStringLiteral("同意协议")));
        takeTold();
        {
            HeldWorker slowDisk;
            QVERIFY(click(QStringLiteral("确定")));
            QTRY_VERIFY(Account::_getInstance().isLogin());
            // The dialog has gone from over the page.
            QVERIFY(clickWidget(contentField()));
            const qsizetype savesBefore = capturedLog().count(QStringLiteral("保存章节内容"));
            type(QStringLiteral(" after login"));
            QTRY_VERIFY(capturedLog().count(QStringLiteral("保存章节内容")) > savesBefore);
        }
        // Once the merge has ended, one more key: its save meets the merged row.
        QTRY_VERIFY(!QFile::exists(WriterDB::offlinePath()));
        type(QStringLiteral(" and on"));
        const QString all = typedKeys + QStringLiteral(" after login and on");
        auto* pane =
            ControllerRegistry::instance().find<EditorBodyTabLogic>(EditorBodyTabManagerLogic::leftTag);
        QVERIFY(pane);
        QTRY_VERIFY(!pane->hasUnsavedText());
        QCOMPARE(written(content->toPlainText()), all);
        const QStringList toasts = takeTold().toasts;
        QVERIFY2(
            !toasts.contains(QStringLiteral("本章已在其他设备修改，已显示最新内容，您的内容已存入历史版本")),
            qPrintable(toasts.join(u", ")));
        quitStudio();
    }

    // Logs in by SMS and leaves.
    void logInOnly() {
        QVERIFY(logInBySms());
        quitStudio();
    }

    // The login expires while a chapter is open: the server no longer knows the token. The next
    // request is answered with 401; the studio tells the author, keeps what was typed and returns
    // to the shelf signed out.
    void loginExpiresWhileWriting() {
        QVERIFY(logInBySms());
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        type(typedKeys);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys);
        markStep(QStringLiteral("typed"));
        QVERIFY(awaitStep(QStringLiteral("forgotten")));
        type(QStringLiteral(" after"));
        QTRY_COMPARE(written(content->toPlainText()), typedKeys + QStringLiteral(" after"));
        takeTold();
        QVERIFY(clickWidget(syncButton()));
        QTRY_VERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        QTRY_VERIFY(hasControl(QStringLiteral("点击新建书籍")));
        QVERIFY(!visible<QTextEdit>(QStringLiteral("正文")));
        QVERIFY(toastShows(QStringLiteral("登录失效，请重新登录")));
        quitStudio();
    }

    // The window's close button while the editor is open, right after typing.
    void closeFromEditor() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        type(typedKeys);
        commitInputMethod(committed);
        QTRY_COMPARE(written(content->toPlainText()), typedKeys + committed);
        closeWindow();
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
        // A confirmation may come first; it may take a moment to show on a loaded machine.
        QTRY_VERIFY(hasControl(QStringLiteral("确定")) || screenShows(QStringLiteral("单机模式·未登录")));
        if (hasControl(QStringLiteral("确定")))
            QVERIFY(click(QStringLiteral("确定")));
        QTRY_VERIFY(screenShows(QStringLiteral("单机模式·未登录")));
        // The shelf reloads from the offline store, which the login merged into the account's.
        QTRY_VERIFY(hasControl(QStringLiteral("点击新建书籍")));
        QVERIFY(!hasControl(bookName));
        quitStudio();
    }

    // Under a real X server the editor's keys are grabs of the display while the studio has the
    // keyboard: each of ten presses works. With another program focused, that program receives
    // them and the studio does nothing, except for the boss key, which stays the studio's.
    void hotKeysUnderX() {
        QTextEdit* content = openNewChapter();
        QVERIFY(content);
        type(QStringLiteral("夜色"));
        QTRY_COMPARE(written(content->toPlainText()), QStringLiteral("夜色"));
        // The keys are registered with the X server after the editor opens; nothing on screen shows
        // when that is done, and a key pressed before reaches the text field as a plain key.
        const auto registered = [](HotKeyType type) {
            return HotKeyUtil::instance().isRegistered(HotKeyUtil::getHotKey(type));
        };
        QTRY_VERIFY(registered(HotKeyType::immersiveMode) && registered(HotKeyType::redo));
        const auto press = [](const QString& keys) { X11TestClient::type({keys}); };
        const auto findOpen = [] { return hasControl(QStringLiteral("要查找的内容")); };
        // The toolbar (with "撤销") goes in immersive mode.
        const auto immersive = [] { return !hasControl(QStringLiteral("撤销")); };
        for (int i = 1; i <= 10; ++i) {
            press(QStringLiteral("ctrl+f"));
            QTRY_VERIFY2(findOpen() == (i % 2 == 1), qPrintable(QStringLiteral("Ctrl+F press %1").arg(i)));
        }
        QTRY_COMPARE(QApplication::focusWidget(), content);
        for (int i = 1; i <= 10; ++i) {
            press(QStringLiteral("ctrl+k"));
            QTRY_VERIFY2(immersive() == (i % 2 == 1), qPrintable(QStringLiteral("Ctrl+K press %1").arg(i)));
        }
        // Tab puts a paragraph indent at the caret; undo takes the indents back one by one and redo
        // brings them again.
        QStringList texts{content->toPlainText()};
        for (int i = 1; i <= 10; ++i) {
            press(QStringLiteral("Tab"));
            QTRY_VERIFY2(content->toPlainText().count(QChar(0x3000)) > texts.last().count(QChar(0x3000)),
                         qPrintable(QStringLiteral("Tab press %1").arg(i)));
            QCOMPARE(written(content->toPlainText()), written(texts.last()));
            texts << content->toPlainText();
        }
        for (int i = 1; i <= 10; ++i) {
            press(QStringLiteral("ctrl+z"));
            QTRY_COMPARE(content->toPlainText(), texts.at(10 - i));
        }
        for (int i = 1; i <= 10; ++i) {
            press(QStringLiteral("ctrl+y"));
            QTRY_COMPARE(content->toPlainText(), texts.at(i));
        }

        // The boss key under Xvfb, which runs no window manager to carry out the minimising: Qt
        // takes the state it asked for, but the window stays on the screen with the keyboard, and
        // the studio goes on as a shown window: its editor keys keep working.
        const auto askedMinimised = [] {
            return bool(window()->windowHandle()->windowStates() & Qt::WindowMinimized);
        };
        press(QStringLiteral("ctrl+b"));
        QTRY_VERIFY(askedMinimised());
        QVERIFY(window()->windowHandle()->isExposed());
        QVERIFY(!WindowPort::instance().isMinimized());
        for (int i = 1; i <= 2; ++i) {
            press(QStringLiteral("ctrl+k"));
            QTRY_VERIFY2(immersive() == (i % 2 == 1),
                         qPrintable(QStringLiteral("Ctrl+K press %1 after the boss key").arg(i)));
        }

        X11TestClient other;
        QVERIFY(other.isConnected());
        other.focus();
        QTRY_VERIFY(!window()->isActiveWindow());
        const QString before = content->toPlainText();
        const QStringList editorKeys{QStringLiteral("ctrl+f"), QStringLiteral("ctrl+k"),
                                     QStringLiteral("Tab"), QStringLiteral("ctrl+z"),
                                     QStringLiteral("ctrl+y")};
        X11TestClient::type(editorKeys);
        QTRY_COMPARE(other.pressCount(), int(editorKeys.size()));
        // The boss key stays the studio's: the other program never sees it, only the key typed after
        // it (the X server keeps the order of the keys). With no window manager the studio stays
        // on the screen, and does not count itself minimised.
        X11TestClient::type({QStringLiteral("ctrl+b"), QStringLiteral("ctrl+b"), QStringLiteral("x")});
        QTRY_COMPARE(other.pressCount(), int(editorKeys.size()) + 1);
        QVERIFY(!WindowPort::instance().isMinimized());
        QCOMPARE(content->toPlainText(), before);
        QVERIFY(!findOpen());
        QVERIFY(!immersive());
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
        QVERIFY(everyControlNamed(QStringLiteral("the chapter history")));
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
        // With the comparison switched off, the dialog shows the chosen version as it is: its title
        // on the first line, then its text.
        QWidget* compare = control(QStringLiteral("对比本地版本与历史备份"));
        QVERIFY(compare);
        QVERIFY(clickWidget(compare));
        QTextEdit* shown = nullptr;
        QString chosen;
        QTRY_VERIFY([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* view = qobject_cast<QTextEdit*>(w);
                    view && view->isVisible() && view->window() == content->window() &&
                    !view->accessibleName().startsWith(QStringLiteral("正文")) &&
                    view->accessibleName() != QStringLiteral("章节标题"))
                    shown = view;
            if (!shown || !shown->toPlainText().startsWith(chapterTitle + QLatin1Char('\n')))
                return false;
            chosen = shown->toPlainText().mid(chapterTitle.size() + 1);
            return !chosen.isEmpty() && written(chosen) != replaced;
        }());
        QVERIFY2(first.startsWith(written(chosen)),
                 qPrintable(shown ? shown->toPlainText() : QStringLiteral("no view")));
        QVERIFY(click(QStringLiteral("更多")));
        QVERIFY(click(QStringLiteral("恢复选中备份")));
        QVERIFY(click(QStringLiteral("确定")));
        QTRY_COMPARE(content->toPlainText(), chosen);
        report(QStringLiteral("chosen"), chosen);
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
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, waitMs);
            QTRY_VERIFY(!screenShows(QStringLiteral("导出格式")));
            // The author is told the file is written.
            QVERIFY(toastShows(QStringLiteral("保存成功")));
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
                waitMs);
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
        // The status bar's figures as drawn: a line cut to "本章字…" does not tell the count.
        const QString count = QStringLiteral("本章字数: %1").arg(qEnvironmentVariable("QUILL_JOURNEY_WORDS"));
        // (A painted line reads as its accessible name.)
        const auto shows = [](QWidget* w, const QString& text) {
            auto* label = qobject_cast<QLabel*>(w);
            return w->isVisible() && ((label ? label->text() : w->accessibleName()).contains(text) ||
                                      w->toolTip().contains(text));
        };
        const auto statusLine = [&shows] {
            QStringList lines;
            for (QWidget* w : QApplication::allWidgets())
                if (shows(w, QStringLiteral("本章字")))
                    lines << drawnText(w);
            return lines.join(QLatin1Char('|'));
        };
        QTRY_VERIFY2(statusLine().contains(count), qPrintable(QStringLiteral("drawn: ") + statusLine()));
        // With a settings panel beside the text the bar is narrower; the count still reads whole.
        QWidget* figures = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && w->toolTip().contains(count))
                figures = w;
        QVERIFY(figures);
        const int wide = figures->width();
        QVERIFY(toggleSettingsPanel(QStringLiteral("更多")));
        QVERIFY(everyControlNamed(QStringLiteral("the more settings")));
        QTRY_VERIFY(figures->width() < wide);
        QCoreApplication::processEvents();
        QVERIFY2(drawnText(figures).contains(count),
                 qPrintable(QStringLiteral("drawn: ") + drawnText(figures)));
        QVERIFY(toggleSettingsPanel(QStringLiteral("更多")));
        QVERIFY(backToShelf());

        QVERIFY(click(QStringLiteral("数据统计")));
        QWidget* today = named(QStringLiteral("今日"));
        QVERIFY(today);
        QVERIFY(everyControlNamed(QStringLiteral("the statistics")));
        // The page reads the figures after it is shown: they may arrive a moment later. Each line
        // is read as drawn at its width.
        const QString todayWords = qEnvironmentVariable("QUILL_JOURNEY_TODAY");
        const QString words = QStringLiteral("字数: %1 字").arg(todayWords);
        const auto drawnLines = [](QWidget* card) {
            QStringList lines;
            for (QWidget* w : card->findChildren<QWidget*>())
                if (w->isVisible() && !w->accessibleName().isEmpty())
                    lines << drawnText(w);
            return lines;
        };
        QTRY_VERIFY2(drawnLines(today).contains(words), qPrintable(drawnLines(today).join(QLatin1Char('|'))));
        // The line under the calendar tells the selected day, today.
        const QDate date = QDate::currentDate();
        const QString dayLine = QStringLiteral("【%1年%2月%3日】码字%4字")
                                    .arg(date.year())
                                    .arg(date.month())
                                    .arg(date.day())
                                    .arg(todayWords);
        QTRY_VERIFY2(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (w->isVisible() && w->accessibleName().startsWith(QStringLiteral("【")) &&
                        drawnText(w).startsWith(dayLine))
                        return true;
                return false;
            }(),
            qPrintable(dayLine));
        // Today's cell in the calendar carries the day's count under the date, in the accent colour
        // a day with writing gets. The cell's place is the calendar's own geometry; the figure is
        // read off the drawn pixels.
        StatisticCalendarWidget* calendar = nullptr;
        QTRY_VERIFY((calendar = visible<StatisticCalendarWidget>()) != nullptr);
        const QRect cell = calendar->dayRect(date);
        const QImage calendarPicture = grabbed(calendar);
        const QImage marker =
            calendarPicture.copy(cell.x(), cell.y() + cell.height() * 2 / 3, cell.width(), cell.height() / 3);
        QVERIFY2(pixelsNear(marker, accent) >= 8, "no count under today's date");
        // Both charts are drawn (not the figures as text that stand in without the chart module):
        // the word chart has today's bar in the accent colour, the time chart its axes and grid.
        for (const QString& title : {QStringLiteral("时长统计"), QStringLiteral("字数统计")}) {
            QWidget* card = named(title);
            QVERIFY(card);
            // The card is the nearest box around the title tall enough to hold its chart; the author
            // scrolls the page until it is in view.
            while (card->parentWidget() && card->height() < 308)
                card = card->parentWidget();
            for (QWidget* up = card->parentWidget(); up; up = up->parentWidget())
                if (auto* page = qobject_cast<QScrollArea*>(up)) {
                    page->ensureWidgetVisible(card, 0, 0);
                    break;
                }
            for (QLabel* text : card->findChildren<QLabel*>())
                QVERIFY2(
                    !text->isVisible() || !text->wordWrap(),
                    qPrintable(title + QStringLiteral(" shows text in place of a chart: ") + text->text()));
            QVERIFY2(card->height() >= 308, qPrintable(title));
            // The chart grows into place over a moment.
            if (title == QStringLiteral("字数统计"))
                WAIT_VERIFY2(pixelsNear(grabbed(card), accent) >= 40, "no bar for today");
            QVERIFY2(distinctColours(grabbed(card)) >= 8,
                     qPrintable(title + QStringLiteral(" draws nothing")));
        }
        quitStudio();
    }
};

// The server side of the online journeys: the fake server with sync, rooms and the realtime socket,
// the author's account, and the environment that points a studio at them.
struct OnlineWorld {
    static inline const QString signKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeSocketServer> socket;
    FakeAccount* author = nullptr;
    FakeRooms* rooms = nullptr;
    QProcessEnvironment env;

    bool start() {
        server = std::make_unique<FakeServer>();
        server->setSignKey(signKey);
        if (server->start() == 0)
            return false;
        server->addModule<FakeSync>();
        server->addModule<FakeAppInfo>();
        server->addModule<FakeContent>();
        author = &server->accounts().addAccount(authorMobile, authorPassword, authorNick);
        // Each code the server "sends" lands in a file of its own number, as the phone shows it.
        const QString smsFolder =
            QDir::tempPath() + QStringLiteral("/journey-sms-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(smsFolder);
        server->accounts().onSmsCode = [smsFolder](const QString& mobile, const QString& code) {
            QFile file(smsFolder + QLatin1Char('/') + mobile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(code.toUtf8());
        };
        socket = std::make_unique<FakeSocketServer>();
        socket->setLoginCheck([this](const QString& token, const QString& deviceUuid) {
            const auto session = server->accounts().session(token);
            return session && session->second == deviceUuid;
        });
        if (!socket->listen())
            return false;
        rooms = &server->addModule<FakeRooms>(socket.get());
        env.insert(QStringLiteral("QUILL_API_BASE_URL"), server->baseUrl());
        env.insert(QStringLiteral("QUILL_SIGN_KEY"), signKey);
        env.insert(QStringLiteral("QUILL_SOCKET_URL"), socket->url().toString());
        env.insert(QStringLiteral("QUILL_JOURNEY_SMS"), smsFolder);
        return true;
    }

    // The server goes down: nothing listens at its addresses any more.
    void stop() {
        rooms = nullptr;
        author = nullptr;
        socket.reset();
        server.reset();
    }
};

// Two studio runs at the same time, stepping with each other through signals in one folder.
struct TwoStudios {
    QString folder;
    std::unique_ptr<QProcess> a, b;

    TwoStudios() {
        folder = QDir::tempPath() + QStringLiteral("/journey-signals-") +
                 QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(folder);
    }
    void start(const Home& homeA, const QString& phaseA, const Home& homeB, const QString& phaseB,
               QProcessEnvironment env) {
        env.insert(QStringLiteral("QUILL_JOURNEY_SIGNALS"), folder);
        a = launchStudio(homeA, phaseA, env);
        b = launchStudio(homeB, phaseB, env);
    }
    // Both runs' exit codes, once both have ended (one that fails ends the other's waits too: it
    // raises no more signals, and the other's wait for them ends in a failed check).
    std::pair<int, int> finish() {
        const int codeA = finishStudio(*a);
        const int codeB = finishStudio(*b);
        return {codeA, codeB};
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

    // The studio is killed while the author types: on the next start at most the last moments of
    // typing are missing (the saves are throttled to one each half second, and a loaded machine
    // takes its time to write one: a second and a half in all) and the database is sound.
    void killMidTyping() {
        const Home home = makeHome(QStringLiteral("kill"));
        auto child = launchStudio(home, QStringLiteral("typeUntilKilled"));
        QFile typed(home.file(QStringLiteral("typed")));
        // Some hundred and fifty keys in (over two seconds of typing), the studio goes down.
        QTRY_VERIFY_WITH_TIMEOUT(typed.size() > 150 * 14 || child->state() == QProcess::NotRunning, 120000);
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
            if (fields[1].toLongLong() <= killedAt - 1500)
                safe = all;
        }
        QVERIFY(safe > 0);
        const QString db = home.database();
        QCOMPARE(queryOne(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QString stored =
            queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0")).toString();
        const QString text = written(stored);
        QVERIFY2(text.size() >= safe && text.size() <= all,
                 qPrintable(QStringLiteral("%1 letters kept, %2 typed 1.5 s before the kill, %3 in all")
                                .arg(text.size())
                                .arg(safe)
                                .arg(all)));
        QCOMPARE(text, typingPattern(int(text.size())));

        QProcessEnvironment kept;
        kept.insert(QStringLiteral("QUILL_JOURNEY_TEXT"), stored);
        QCOMPARE(runStudio(home, QStringLiteral("reopenAfterKill"), kept), 0);
    }

    // A library an older build left (NULL in its state columns) that the studio may not write: its
    // whole folder, as on a read-only file system, or the file alone. The author finds the book,
    // is told once, and nothing typed into it passes for saved.
    void readOnlyLibrary() {
        const Home home = makeHome(QStringLiteral("read-only"));
        QCOMPARE(runStudio(home, QStringLiteral("writeFirstChapter")), 0);
        const QString db = home.database();
        queryRows(db, QStringLiteral("UPDATE book SET groupId = NULL, expunged = NULL, deletedAt = NULL"));
        queryRows(db, QStringLiteral("UPDATE book_chapter SET type = NULL, volumeId = NULL WHERE type = 0"));
        const auto nulls = [&db] {
            return queryOne(db, QStringLiteral("SELECT (SELECT count(*) FROM book WHERE deletedAt IS NULL) + "
                                               "(SELECT count(*) FROM book_chapter WHERE type IS NULL)"))
                .toInt();
        };
        const auto text = [&db] {
            return queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type IS NULL"))
                .toString();
        };
        QCOMPARE(nulls(), 2);
        const QString stored = text();
        // The folder first, while the file has no -shm beside it (the last studio took it away).
        for (const QString& readOnly : {QFileInfo(db).absolutePath(), db}) {
            const QFile::Permissions mode = QFile::permissions(readOnly);
            QProcessEnvironment env;
            env.insert(QStringLiteral("QUILL_JOURNEY_READ_ONLY"), readOnly);
            env.insert(QStringLiteral("QUILL_JOURNEY_TEXT"), written(stored));
            const int code = runStudio(home, QStringLiteral("readOnlyLibrary"), env);
            QFile::setPermissions(readOnly, mode);
            if (code == cannotMakeReadOnly)
                QSKIP("no read-only mount can be made here");
            QCOMPARE(code, 0);
            QCOMPARE(nulls(), 2);
            QCOMPARE(text(), stored);
        }
    }

    void themeSwitchWithChapterOpen() {
        const Home home = makeHome(QStringLiteral("theme"));
        QCOMPARE(runStudio(home, QStringLiteral("switchThemeWithChapterOpen")), 0);
    }

    void typingSoundsFollowTheSwitch() {
        const Home home = makeHome(QStringLiteral("sounds"));
        QCOMPARE(runStudio(home, QStringLiteral("typingSounds")), 0);
    }

    // Online: SMS login merges and syncs the offline book; a second computer pulls it; both
    // edit the same chapter; the conflict is resolved by keeping one version on both; logging
    // out returns to the offline shelf.
    void onlineLoginSyncConflictAndLogout() {
        OnlineWorld world;
        QVERIFY(world.start());
        FakeServer& server = *world.server;
        FakeAccount& author = *world.author;
        const QProcessEnvironment online = world.env;

        const Home a = makeHome(QStringLiteral("online-a"));
        const Home b = makeHome(QStringLiteral("online-b"));
        const auto serverChapter = [&author]() -> QString {
            for (const auto& [id, row] : FakeSync::state(author).rows[QStringLiteral("chapter")])
                if (row.value("type", 0) == 0)
                    return written(QString::fromStdString(row.value("content", std::string())));
            return QStringLiteral("<none>");
        };
        // On a machine with one processor, as on any other, the chapter goes up with the login.
        QProcessEnvironment oneProcessor = online;
        oneProcessor.insert(onOneProcessor, QStringLiteral("1"));
        QCOMPARE(runStudio(a, QStringLiteral("writeOfflineThenLogIn"), oneProcessor), 0);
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

        // Both computers at once with the chapter open: A writes and syncs, B writes, syncs into
        // the conflict and keeps its own; A's sync then brings B's text into A's pane. Both
        // databases, both panes and the server hold the same text.
        const QString base = typedKeys + QStringLiteral(" from A");
        const QString agreed = base + QStringLiteral(" and B");
        QProcessEnvironment together = online;
        together.insert(QStringLiteral("QUILL_JOURNEY_TEXT"), base);
        TwoStudios both;
        both.start(a, QStringLiteral("sameChapterFirst"), b, QStringLiteral("sameChapterSecond"), together);
        const auto codes = both.finish();
        QCOMPARE(serverChapter(), agreed);
        // What each computer asked of the server for chapters, for a failed check below.
        QStringList pulls;
        for (const FakeRequest& request : server.requestsTo(QStringLiteral("/app/sync/pull/chapter")))
            pulls << request.deviceUuid.left(8) + QLatin1Char('?') + request.query.toString();
        QVERIFY2(
            codes == std::pair(0, 0),
            qPrintable(
                QStringLiteral("runs ended %1 and %2; chapter pulls: %3; A's chapter: %4 (usn %5)")
                    .arg(codes.first)
                    .arg(codes.second)
                    .arg(pulls.join(u", "))
                    .arg(written(queryOne(a.database(QStringLiteral("writer_database_%1.db").arg(author.id)),
                                          QStringLiteral("SELECT content FROM book_chapter WHERE type = 0"))
                                     .toString()))
                    .arg(queryOne(a.database(QStringLiteral("writer_database_%1.db").arg(author.id)),
                                  QStringLiteral("SELECT usn FROM book_chapter WHERE type = 0"))
                             .toString())));
        const QString accountDb = QStringLiteral("writer_database_%1.db").arg(author.id);
        const QString chapterSql = QStringLiteral("SELECT content FROM book_chapter WHERE type = 0");
        QCOMPARE(written(queryOne(a.database(accountDb), chapterSql).toString()), agreed);
        QCOMPARE(written(queryOne(b.database(accountDb), chapterSql).toString()), agreed);

        QCOMPARE(runStudio(a, QStringLiteral("userMenuThenLogOut"), online), 0);
        // The book stays in the account's file for the next login; the offline file is empty.
        QCOMPARE(queryOne(a.database(QStringLiteral("writer_database_%1.db").arg(author.id)),
                          QStringLiteral("SELECT name FROM book"))
                     .toString(),
                 bookName);
        QCOMPARE(queryOne(a.database(), QStringLiteral("SELECT count(*) FROM book")).toInt(), 0);
    }

    // The author works without a server: first start with none configured; then, signed in, with
    // the server down.
    void offlineAuthorIsToldLittle() {
        QProcessEnvironment signedOut;
        signedOut.insert(QStringLiteral("QUILL_JOURNEY_SIGNED_IN"), QStringLiteral("0"));
        signedOut.insert(QStringLiteral("QUILL_JOURNEY_DEBUG_LOG"), QStringLiteral("1"));
        QCOMPARE(
            runStudio(makeHome(QStringLiteral("no-server")), QStringLiteral("serverOutOfReach"), signedOut),
            0);

        OnlineWorld world;
        QVERIFY(world.start());
        const Home home = makeHome(QStringLiteral("server-down"));
        QCOMPARE(runStudio(home, QStringLiteral("logInOnly"), world.env), 0);
        QProcessEnvironment down = world.env;
        world.stop();
        down.insert(QStringLiteral("QUILL_JOURNEY_SIGNED_IN"), QStringLiteral("1"));
        down.insert(QStringLiteral("QUILL_JOURNEY_DEBUG_LOG"), QStringLiteral("1"));
        QCOMPARE(runStudio(home, QStringLiteral("serverOutOfReach"), down), 0);
    }

    // Two authors race in a writing room on the fake server.
    void raceInAWritingRoom() {
        OnlineWorld world;
        QVERIFY(world.start());
        FakeAccount& guest = world.server->accounts().addAccount(guestMobile, guestPassword, guestNick);
        TwoStudios both;
        both.start(makeHome(QStringLiteral("race-owner")), QStringLiteral("raceOwner"),
                   makeHome(QStringLiteral("race-guest")), QStringLiteral("raceGuest"), world.env);
        QCOMPARE(both.finish(), std::pair(0, 0));
        // The server kept the contest for both.
        QCOMPARE(world.rooms->records(world.author->id).size(), size_t(1));
        QCOMPARE(world.rooms->records(guest.id).size(), size_t(1));
    }

    // The login expires with a chapter open: the studio stays up, tells the author, keeps every
    // typed character in the account's database and returns to the shelf signed out.
    void loginExpiresWithChapterOpen() {
        OnlineWorld world;
        QVERIFY(world.start());
        const Home home = makeHome(QStringLiteral("expired"));
        auto child = launchStudio(home, QStringLiteral("loginExpiresWhileWriting"), world.env);
        QVERIFY(awaitStepIn(home.root, QStringLiteral("typed"), *child));
        world.server->accounts().forgetSessions();
        markStepIn(home.root, QStringLiteral("forgotten"));
        const int code = finishStudio(*child);
        QCOMPARE(code, 0);
        const QString db = home.database(QStringLiteral("writer_database_%1.db").arg(world.author->id));
        QCOMPARE(
            written(
                queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0")).toString()),
            typedKeys + QStringLiteral(" after"));
    }

    // A login from the editor while the author types on: every key is in the account's file.
    void logInFromTheEditorWhileTyping() {
        OnlineWorld world;
        QVERIFY(world.start());
        const Home home = makeHome(QStringLiteral("editor-login"));
        QProcessEnvironment env = world.env;
        env.insert(QStringLiteral("QUILL_JOURNEY_DEBUG_LOG"), QStringLiteral("1"));
        QCOMPARE(runStudio(home, QStringLiteral("logInFromTheEditor"), env), 0);
        const QString db = home.database(QStringLiteral("writer_database_%1.db").arg(world.author->id));
        QCOMPARE(
            written(
                queryOne(db, QStringLiteral("SELECT content FROM book_chapter WHERE type = 0")).toString()),
            typedKeys + QStringLiteral(" after login and on"));
    }

    // The window's close button with the editor open and typing not yet saved: the text is stored
    // and the studio leaves nothing behind at exit (the sanitized build reports leaks in the
    // run's exit code).
    void closeFromTheEditor() {
        const Home home = makeHome(QStringLiteral("close"));
        const int code = runStudio(home, QStringLiteral("closeFromEditor"));
        QCOMPARE(written(queryOne(home.database(),
                                  QStringLiteral("SELECT content FROM book_chapter WHERE type = 0"))
                             .toString()),
                 typedKeys + committed);
        QCOMPARE(code, 0);
    }

    // Hot keys as the X server delivers them: a studio on the journey's own Xvfb, keys typed
    // through XTEST (xdotool), a second X client to take the keyboard.
    void hotKeysUnderRealX() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing (scripts/bootstrap.sh installs it)");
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
        const Home home = makeHome(QStringLiteral("x11"));
        QProcessEnvironment x;
        x.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
        x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QCOMPARE(runStudio(home, QStringLiteral("hotKeysUnderX"), x), 0);
    }

    void editorTools() {
        const Home home = makeHome(QStringLiteral("tools"));
        QCOMPARE(runStudio(home, QStringLiteral("editorTools")), 0);
        const auto chapters =
            queryRows(home.database(), QStringLiteral("SELECT title, content FROM book_chapter "
                                                      "WHERE type = 0 ORDER BY sort, id"));
        QCOMPARE(chapters.size(), 2);
        // The first chapter holds exactly the version the author chose (its oldest), as the dialog
        // showed it; the replaced text is a version too.
        QFile chosenFile(home.file(QStringLiteral("chosen")));
        QVERIFY(chosenFile.open(QIODevice::ReadOnly));
        const QString chosen = QString::fromUtf8(chosenFile.readAll()).chopped(1);
        QCOMPARE(chapters[0][1].toString(), chosen);
        QCOMPARE(queryOne(home.database(), QStringLiteral("SELECT content FROM book_chapter_history "
                                                          "ORDER BY createdAt, id LIMIT 1"))
                     .toString(),
                 chosen);
        const QString restored = written(chosen);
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
        // The files hold the chapters' text as another program reads them: the TXT as UTF-8, the
        // DOCX through unzip and python's XML parser.
        QFile txt(home.file(QStringLiteral("exported.txt")));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        const QString txtText = QString::fromUtf8(txt.readAll());
        const QString docxText = docxParagraphs(home.file(QStringLiteral("exported.docx")));
        for (const QString& text :
             {restored, QStringLiteral("晨光照在河面上。"), chapterTitle, QStringLiteral("第二章 晨光")}) {
            QVERIFY2(txtText.contains(text),
                     qPrintable(text + QStringLiteral(" not in the TXT:\n") + txtText));
            QVERIFY2(docxText.contains(text),
                     qPrintable(text + QStringLiteral(" not in the DOCX:\n") + docxText));
        }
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
// Makes a file or a folder read-only for this process alone, as a read-only file system would:
// root writes whatever the mode says, so it binds the path read-only over itself in a mount
// namespace of its own. Another user takes the mode.
bool makeReadOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() != 0)
        return ::chmod(name.constData(), QFileInfo(path).isDir() ? 0500 : 0400) == 0;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The studio process: start-up exactly as `main` runs it, then the named run's checks.
int studioMain(int argc, char** argv, const QString& run) {
    if (const QString readOnly = qEnvironmentVariable("QUILL_JOURNEY_READ_ONLY");
        !readOnly.isEmpty() && !makeReadOnly(readOnly)) {
        std::perror("read-only library");
        return cannotMakeReadOnly;
    }
    QStandardPaths::setTestModeEnabled(true);
    LogUtil::installPrintHook();
    captureLog();
    ErrorHooks::installTerminateHandler();
    QuillApplication app(argc, argv);
    watchStrayWindows();
    watchWhatTheAuthorIsTold();
    AppStartupEnvironment env;
    int exitCode = -1;
    auto task = startStudio({}, env, exitCode);
    if (exitCode >= 0)
        return 100 + exitCode;
    // A run that waits for the studio's requests reads them in its log, which names each request
    // and its answer only at the debug level.
    if (qEnvironmentVariableIntValue("QUILL_JOURNEY_DEBUG_LOG") == 1)
        LogUtil::level = 4;
    StudioRuns runs;
    return QTest::qExec(&runs, {QString::fromLocal8Bit(argv[0]), run});
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--studio") == 0)
        return studioMain(argc, argv, QString::fromLocal8Bit(argv[2]));
    quill_test::prepareEnvironment();
    // QtTest's watchdog (five minutes by default) ended whole runs of the journeys on a loaded
    // machine while no single journey was stuck; each studio run has its own limit (finishStudio).
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "590000");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quill"));
    TestJourneys journeys;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&journeys, argc, argv);
}

#include "tst_journeys.moc"
