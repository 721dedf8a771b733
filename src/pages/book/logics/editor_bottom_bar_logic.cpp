#include "pages/book/logics/editor_bottom_bar_logic.h"

#include "base/async.h"
#include "base/clock.h"
#include "base/id_util.h"
#include "base/paint_follow_up.h"
#include "base/time_util.h"
#include "data/local/tb_statistic.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/editor_top_bar_logic.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

EditorBottomBarLogic::EditorBottomBarLogic(EditorPresenter* presenter)
    : presenter_(presenter)
    , secondTimer_(new QTimer(this))
    , refresh_(new PaintFollowUp([this] { Q_EMIT changed({}); }, this)) {
    secondTimer_->setInterval(1000);
    connect(secondTimer_, &QTimer::timeout, this, &EditorBottomBarLogic::tick);
}

qsizetype EditorBottomBarLogic::countedLength(const QString& oldText, const QString& newText,
                                              bool isInputMethodCommit) {
    const qsizetype d = newText.size() - oldText.size();
    if (d == 0)
        return 0;
    if (d < 0 || d <= 8 || isInputMethodCommit)
        return d;
    return 0;
}

int EditorBottomBarLogic::speed(qint64 wordCount, qint64 seconds) {
    const double perHour = double(wordCount) / std::max(double(seconds), 0.001) * 3600.0;
    return int(std::clamp(perHour, 0.0, double(maxSpeed)));
}

namespace {
// An item of the figures line and the rank at which a line too narrow for it gives it up: the
// idle time first, then the speed, the writing time, the typed count and the fee; the chapter's
// count, what an author looks for, last.
struct StatusFigure {
    QString text;
    int dropRank;
};
constexpr int lastDropRank = 5;

QList<StatusFigure> statusFigureItems(const StatusFigureInput& in) {
    QList<StatusFigure> items;
    items.reserve(6);
    if (in.showSpeed) {
        // Put together, not formatted: the line is made again on every refresh.
        items.append({QStringLiteral("码字: ") + QString::number(in.typed) + u'字', 3});
        items.append({QStringLiteral("速度: ") +
                          QString::number(EditorBottomBarLogic::speed(in.typed, in.writeSeconds)) +
                          QStringLiteral("字/时"),
                      1});
        items.append({QStringLiteral("时长: ") + TimeUtil::timeStr(in.writeSeconds * 1000), 2});
        items.append({QStringLiteral("空闲: ") + TimeUtil::timeStr(in.idleSeconds * 1000), 0});
    }
    if (in.showWordCount) {
        QString count = QStringLiteral("本章字数: ");
        if (in.selected > 0)
            count += QString::number(in.selected) + QLatin1Char('/');
        count += QString::number(in.wordCount);
        items.append({count, lastDropRank});
        if (in.feePer1kWords > 0) {
            items.append({QStringLiteral("稿费: ￥") +
                              QString::number(double(in.wordCount) / 1000.0 * in.feePer1kWords, 'f', 2),
                          4});
        }
    }
    return items;
}

// The items that rank `from` and later keep, in their order, parted by " | ".
QString joinFigures(const QList<StatusFigure>& items, int from) {
    QString line;
    line.reserve(96);
    for (const StatusFigure& item : items) {
        if (item.dropRank < from)
            continue;
        if (!line.isEmpty())
            line += QLatin1String(" | ");
        line += item.text;
    }
    return line;
}
} // namespace

QString EditorBottomBarLogic::statusFigures(const StatusFigureInput& in) {
    return joinFigures(statusFigureItems(in), 0);
}

QString EditorBottomBarLogic::fittedStatusFigures(const StatusFigureInput& in, qreal width,
                                                  const std::function<qreal(const QString&)>& advance,
                                                  QString* whole) {
    const QList<StatusFigure> items = statusFigureItems(in);
    const QString all = joinFigures(items, 0);
    if (whole)
        *whole = all;
    for (int from = 0; from < lastDropRank; ++from) {
        const QString line = from == 0 ? all : joinFigures(items, from);
        if (advance(line) <= width)
            return line;
    }
    return joinFigures(items, lastDropRank);
}

void EditorBottomBarLogic::onContentWillChanged(const QString& oldText, const QString& newText,
                                                bool isInputMethodCommit) {
    const qsizetype d = countedLength(oldText, newText, isInputMethodCommit);
    if (d == 0)
        return;
    handleStatisticChange(d);
    if (auto* top = ControllerRegistry::instance().find<EditorTopBarLogic>())
        top->handleStatisticChange(d);
}

void EditorBottomBarLogic::addTypedCount(qsizetype count) {
    if (count != 0)
        handleStatisticChange(count);
}

void EditorBottomBarLogic::handleStatisticChange(qsizetype change) {
    Q_EMIT counted(change);
    lastCountedMs_ = Clock::monotonicMs();
    if (sessionRowId_.isEmpty()) {
        sessionRowId_ = IDUtil::getId();
        lastStoreMs_ = lastCountedMs_;
    }
    phase_ = Phase::Writing;
    if (!secondTimer_->isActive())
        secondTimer_->start();
    writeWordCount_ = std::max<qint64>(0, writeWordCount_ + change);
    refreshSoon();
}

void EditorBottomBarLogic::refreshSoon() {
    // A key's text reaches the screen first, the counts it changed are painted right after.
    refresh_->request();
}

void EditorBottomBarLogic::tick() {
    currentTime_ = TimeUtil::currentFormattedTime();
    if (phase_ == Phase::Writing && Clock::monotonicMs() - lastCountedMs_ > writingWindowMs)
        phase_ = Phase::Idle;
    if (phase_ == Phase::Writing)
        ++writeSeconds_;
    else if (phase_ == Phase::Idle)
        ++idleSeconds_;
    if (!sessionRowId_.isEmpty() && Clock::monotonicMs() - lastStoreMs_ >= storeIntervalMs) {
        lastStoreMs_ = Clock::monotonicMs();
        fireAndForget(storeSession(), QStringLiteral("store writing session"));
    }
    // Shown after a paint that is due: a second that turns between a key and its paint does not
    // hold the key's text back.
    refreshSoon();
}

QCoro::Task<> EditorBottomBarLogic::storeSession() {
    if (writeWordCount_ == 0 && !rowStored_)
        co_return;
    rowStored_ = true;
    StatisticEntity row;
    row.id = sessionRowId_;
    row.inputSeconds = writeSeconds_;
    row.inputWordCount = writeWordCount_;
    // The store is queued on the database worker before this returns: stores run in call order.
    auto store = TBStatistic().saveSessionStatistic(std::move(row));
    co_await std::move(store);
}

QCoro::Task<> EditorBottomBarLogic::saveStatistic() {
    if (writeWordCount_ == 0 && !rowStored_)
        co_return;
    auto store = storeSession();
    // Reset before the write ends: a second caller (window close, then the page's own close) finds
    // nothing to store, and the next counted change starts a new row.
    writeSeconds_ = 0;
    writeWordCount_ = 0;
    sessionRowId_.clear();
    rowStored_ = false;
    QPointer<EditorBottomBarLogic> self(this);
    co_await std::move(store);
    if (self)
        Q_EMIT changed({});
}

void EditorBottomBarLogic::showBookQuickInputDialog() {
    auto* editor = ControllerRegistry::instance().find<BookEditorLogic>();
    if (!editor || !presenter_)
        return;
    // The manager may outlive the page: the phrases are re-read only while the editor lives.
    QPointer<BookEditorLogic> target(editor);
    presenter_->openQuickInputManager(editor->book().id, [target] {
        if (target)
            fireAndForget(target->getQuickInputList(), QStringLiteral("quick input list"));
    });
}

void EditorBottomBarLogic::onReady() {
    currentTime_ = TimeUtil::currentFormattedTime();
    secondTimer_->start();
    Q_EMIT changed({});
}

void EditorBottomBarLogic::onClose() {
    secondTimer_->stop();
    fireAndForget(saveStatistic(), QStringLiteral("save writing statistics"));
}
