/*
 * Shows the chapters in sync conflict as tappable rows in a card and lets the user resolve one of
 * them or the whole set. getChapterList reads the list through ChapterConflictResolver, stores it
 * in chapters_ and has rebuildRows replace the row widgets; it runs on construction, on a
 * ConflictDataUpdateEvent, after a single chapter is resolved and after a successful bulk run. A
 * tap on a row loads both versions and opens the comparison, while the bottom bar goes through
 * confirmBulk to handleConflict. The card can be closed while a coroutine is suspended, so the
 * coroutines hold a QPointer to it and test that before touching members again.
 */
#include "pages/book/dialogs/conflict_chapter_list_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/text_util.h"
#include "base/time_util.h"
#include "event/events.h"
#include "pages/book/logics/chapter_conflict_resolver.h"
#include "services/sync/sync_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A function rather than a constant, so the light or dark value is chosen at the moment of the
// call.
QColor rowDetailColor() {
    return QColor::fromRgba(ThemeUtil::isDarkMode() ? 0xFF808080 : 0xFFBDBEC2);
}

// One title line cut with an ellipsis at the row's width.
class ElidedLine : public QWidget {
public:
    explicit ElidedLine(const QString& text)
        : text_(text) {
        QFont f = pixelFont(font(), 12, QFont::DemiBold);
        setFont(f);
        setFixedHeight(QFontMetrics(f).height());
        // Screen readers get the full title even when the painted one is cut.
        setAccessibleName(text);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The title colour rather than a fixed dark grey, which would vanish on the dark card.
        p.setPen(ThemeUtil::titleColor());
        // The cut is computed at paint time from the current width, so text_ keeps the whole title
        // and a resize needs no extra handling.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, TextUtil::elided(text_, font(), width()));
    }

private:
    QString text_;
};

// A row of the list: the title, then the word count and the time of the last change; a line under it.
class ConflictRow : public MouseHover {
public:
    explicit ConflictRow(const ChapterEntity& chapter) {
        setAccessibleName(chapter.title.trimmed());
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        // The one pixel at the bottom keeps the labels off the separator that paintEvent draws at
        // height() - 1: of the 50 pixels, the layout uses 0 to 48 and the line sits at 49.
        column->setContentsMargins(0, 0, 0, 1);
        column->setSpacing(4);
        // This stretch and the one added last share the spare height, which centres the two text
        // lines in the row.
        column->addStretch();
        column->addWidget(new ElidedLine(chapter.title.trimmed()));
        auto* details = new QHBoxLayout;
        details->setContentsMargins(0, 0, 0, 0);
        details->setSpacing(15);
        const auto detail = [&](const QString& text) {
            auto* label = new ThemedLabel(text, 10, rowDetailColor);
            label->setWeight(QFont::Medium);
            details->addWidget(label);
        };
        detail(QString::number(chapter.wordCount) + QStringLiteral("字"));
        detail(TimeUtil::dateTimeStr(chapter.updatedAt));
        details->addStretch();
        column->addLayout(details);
        column->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
    }
};
} // namespace

quint64 ConflictChapterListDialog::show(OverlayHost& host) const {
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    options.clickMaskDismiss = false;
    return host.showDialog(new ConflictChapterListDialogContent, options);
}

ConflictChapterListDialogContent::ConflictChapterListDialogContent(QWidget* parent)
    : ConflictCard(ConflictChapterListDialog::maxWidth, parent) {
    addTitleRow(QStringLiteral("章节冲突列表"));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* listHost = new QWidget;
    listColumn_ = new QVBoxLayout(listHost);
    listColumn_->setContentsMargins(35, 15, 35, 0);
    listColumn_->setSpacing(0);
    // This stretch pushes the rows to the top when they don't fill the view. It has to stay the
    // last item of the column, because rebuildRows inserts in front of it.
    listColumn_->addStretch(1);
    scroll->setWidget(listHost);
    // setWidget turns the background fill on; the card's colour shows through instead.
    listHost->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    frame()->addWidget(scroll, 1);

    // The flag means "keep local" all the way down to the resolver: true keeps the local versions,
    // false takes the cloud ones.
    buttons_ = new ConflictButtonBar([this] { confirmBulk(true); }, [this] { confirmBulk(false); });
    frame()->addWidget(buttons_);

    QPointer<ConflictChapterListDialogContent> self(this);
    conflictSub_ = EventBus::instance().on<ConflictDataUpdateEvent>([self](const ConflictDataUpdateEvent&) {
        if (self)
            fireAndForget(self->getChapterList(),
                          QStringLiteral("ConflictChapterListDialog._getChapterList"));
    });
    // The first load is not awaited, so the card starts with no rows and fills when the read
    // finishes.
    fireAndForget(getChapterList(), QStringLiteral("ConflictChapterListDialog._getChapterList"));
}

QCoro::Task<> ConflictChapterListDialogContent::getChapterList() {
    // Taken before the co_await, since reading this after resumption would be invalid if the card
    // had been destroyed in between.
    QPointer<ConflictChapterListDialogContent> self(this);
    auto read = ChapterConflictResolver::conflictChapters();
    QList<ChapterPtr> list = co_await std::move(read);
    if (!self)
        co_return;
    // A read replaces the whole list instead of adding to it, so repeated reloads can't duplicate
    // rows.
    chapters_ = std::move(list);
    rebuildRows();
}

// Deletes the old rows at once, which also takes them out of the layout, and then builds new ones
// in the order of chapters_. Because the delete is immediate, this must not be called directly
// from a row's own event handler; the tap handler below merely starts a coroutine that reads the
// versions.
void ConflictChapterListDialogContent::rebuildRows() {
    for (MouseHover* row : rows_)
        delete row;
    rows_.clear();
    for (const ChapterPtr& chapter : chapters_) {
        auto* row = new ConflictRow(*chapter);
        // The tap handler keeps the id by value and doesn't refer to chapters_, which a reload may
        // replace at any time.
        const QString id = chapter->id;
        row->setOnTap([this, id](QWidget*, QPoint) {
            fireAndForget(showChapterConflictDialog(id),
                          QStringLiteral("ConflictChapterListDialog._showChapterConflictDialog"));
        });
        // The last index belongs to the stretch. With three rows present count() is 4, so the new
        // row goes in at index 3 and the stretch moves to 4.
        listColumn_->insertWidget(listColumn_->count() - 1, row);
        rows_.append(row);
    }
}

// The id is taken by value so that it lives in the coroutine frame; a reference could dangle after
// the suspension, for example when a reload deletes the row that was tapped.
QCoro::Task<> ConflictChapterListDialogContent::showChapterConflictDialog(QString id) {
    QPointer<ConflictChapterListDialogContent> self(this);
    auto read = ChapterConflictResolver::versionsOf(id);
    const std::optional<ChapterConflictResolver::Versions> versions = co_await std::move(read);
    // Tested before the check on self, so broken data is logged and reported even if the list was
    // closed during the read.
    if (!versions) {
        LogUtil::e(ChapterConflictResolver::brokenDataPrefix + id);
        HUDUtil::showToast(ChapterConflictResolver::brokenDataPrefix + id);
        co_return;
    }
    if (!self)
        co_return;
    ConflictChapterDialog dialog;
    dialog.localChapter = versions->local;
    dialog.cloudChapter = versions->cloud;
    // The comparison is a dialog of its own and may finish after this card is gone, hence the
    // guarded pointer instead of this.
    dialog.onResolved = [self] {
        if (self)
            fireAndForget(self->getChapterList(),
                          QStringLiteral("ConflictChapterListDialog._getChapterList"));
    };
    showOnHostOf(this, dialog);
}

void ConflictChapterListDialogContent::confirmBulk(bool keepLocal) {
    // With nothing listed there is nothing to confirm, so a toast replaces the alert.
    if (chapters_.isEmpty()) {
        HUDUtil::showToast(ConflictChapterListDialog::nothingToResolveToast);
        return;
    }
    CustomAlertDialog alert;
    alert.title = keepLocal ? QStringLiteral("全部保留本地版本") : QStringLiteral("全部替换为云端版本");
    alert.content = keepLocal ? QStringLiteral("批量操作，保留本地版本会删除云端版本，是否确认操作？")
                              : QStringLiteral("批量操作，替换为云端版本会删除本地版本，是否确认操作？");
    QPointer<ConflictChapterListDialogContent> self(this);
    // The bulk run starts from this callback and nowhere else in the class, because it discards
    // one side of the conflicts.
    alert.confirmCallback = [self, keepLocal] {
        if (self)
            fireAndForget(self->handleConflict(keepLocal),
                          QStringLiteral("ConflictChapterListDialog._handleConflict"));
    };
    showOnHostOf(this, alert);
}

QCoro::Task<> ConflictChapterListDialogContent::handleConflict(bool keepLocal) {
    QPointer<ConflictChapterListDialogContent> self(this);
    HUDUtil::showLoading();
    auto run = ChapterConflictResolver::resolveAll(keepLocal);
    const ChapterConflictResolver::BulkResult result = co_await std::move(run);
    if (self)
        self->chapters_ = result.chapters;
    switch (result.outcome) {
    case ChapterConflictResolver::BulkResult::Outcome::nothingInConflict:
        HUDUtil::showToast(ConflictChapterListDialog::noConflictDataToast);
        break;
    case ChapterConflictResolver::BulkResult::Outcome::failed:
        HUDUtil::showToast(ChapterConflictResolver::brokenDataPrefix + result.failedId);
        break;
    case ChapterConflictResolver::BulkResult::Outcome::resolved:
        HUDUtil::dismiss();
        // Started whether or not the card is still open, since the resolution has already
        // happened. It is not awaited, so the reload below doesn't wait for the sync.
        fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("SyncUtil.doSync"));
        if (self) {
            auto reload = self->getChapterList();
            co_await std::move(reload);
        }
        break;
    }
}
