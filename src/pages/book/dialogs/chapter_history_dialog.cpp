/*
 * Builds a dialog that compares the chapter being edited with its stored backups and lets the user
 * restore one or remove them all. The constructor lays out the widgets, draws the empty state and
 * starts an asynchronous load, which fills versions_, builds one row per version and redraws.
 * Selecting a row or flipping the switch changes one field and calls refresh(), which recomputes
 * the text from versions_, selectedIndex_ and the live chapter. Restoring and clearing pass
 * through a confirmation alert into a coroutine. The load, restore and clear coroutines can
 * outlast the widget, so they hold a QPointer and test it after waiting, before they touch
 * members.
 */
#include "pages/book/dialogs/chapter_history_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/text_diff.h"
#include "base/time_util.h"
#include "pages/book/dialogs/diff_text_view.h"
#include "pages/book/logics/chapter_history_versions.h"
#include "platform/pc_screen_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/custom_switch.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr QRgb selectedRowColor = ThemeUtil::primaryColor;
constexpr QRgb rowColor = 0xFFB8BDCC;
// Given to the title diff and the content diff separately; the two do not share one budget.
constexpr int diffTimeoutMs = 1000;

const QString warningText =
    QStringList{
        QStringLiteral("1.正在编辑的章节内容为本地版本"), QStringLiteral("2.系统每1分钟生成一次章节内容备份"),
        QStringLiteral("3.每次恢复备份时也会生成一份"),   QStringLiteral("4.如果与前一份相同则不生成"),
        QStringLiteral("5.此数据仅保存在当前设备"),       QStringLiteral("6.单个章节最多限制150份备份"),
    }
        .join(QLatin1Char('\n'));

// A 1-px line in the container separator colour.
class SeparatorLine : public QWidget {
public:
    SeparatorLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemeUtil::containerSeparatorColor());
    }
};

// A vector icon of 16 px centred in a 20 x 20 box, in the title colour, with the click cursor.
MouseHover* iconButton(const QString& asset) {
    auto* icon = new SvgAssetWidget(asset, 16, [] { return ThemeUtil::titleColor(); });
    auto* button = new MouseHover(icon, nullptr);
    button->setFixedSize(20, 20);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Fills the part of `area` that lies inside the card's outline with its 8-px corners. A plain
// rectangle that reaches a card corner would otherwise paint over the rounding. The save and
// restore keep the clip from leaking into the next fill made with the same painter.
void fillRounded(QPainter& p, const QRectF& card, const QRectF& area, const QColor& color) {
    QPainterPath clip;
    clip.addRoundedRect(card, 8, 8);
    p.save();
    p.setClipPath(clip);
    p.fillRect(area, color);
    p.restore();
}
} // namespace

// Returns 0 and shows nothing without a chapter, because the content widget reads chapter_->id as
// soon as it is constructed.
quint64 ChapterHistoryDialog::show(OverlayHost& host) const {
    if (!chapter) {
        LogUtil::w(QStringLiteral("ChapterHistoryDialog without a chapter"));
        return 0;
    }
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    return host.showDialog(new ChapterHistoryDialogContent(chapter, restoreCallback), options);
}

ChapterHistoryDialogContent::ChapterHistoryDialogContent(
    ChapterPtr chapter, std::function<void(const HistoryEntity&)> restoreCallback, QWidget* parent)
    : QWidget(parent)
    , chapter_(std::move(chapter))
    , restoreCallback_(std::move(restoreCallback)) {
    // The widget is larger than the visible card by the shadow margin on each side: 700 + 2 * 10 =
    // 720 px.
    setFixedWidth(ChapterHistoryDialog::maxWidth + 2 * shadowMargin);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // A height that is zero or negative after the cast to int falls back to 620, which makes the
    // widget 640 px high with its margins.
    setFixedHeight((height > 0 ? height : 620) + 2 * shadowMargin);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    column->setSpacing(0);

    // The top bar: a block in the page colour over the list, the rest in the container colour
    // with the close cross at its end.
    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(0, 0, 0, 0);
    topBar->setSpacing(0);
    topBar->addSpacing(leftBlockWidth);
    topRight_ = new QWidget;
    auto* crossRow = new QHBoxLayout(topRight_);
    crossRow->setContentsMargins(0, 0, 0, 0);
    crossRow->addStretch();
    crossRow->addWidget(new DialogCloseCross);
    topBar->addWidget(topRight_, 1);
    column->addLayout(topBar);

    auto* body = new QHBoxLayout;
    // The indent of 210 - 180 = 30 px plus the 180-px list puts the right panel at 210 px from the
    // card's left edge, the same x as topRight_ above. Both are filled in the container colour, so
    // a change to only one of the two offsets would break their common edge.
    body->setContentsMargins(leftBlockWidth - listWidth, 0, 0, 0);
    body->setSpacing(0);

    // Left column: heading with the two icons, a separator and the version list.
    auto* left = new QWidget;
    left->setFixedWidth(listWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(40);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* heading = new ThemedLabel(QStringLiteral("历史版本"), 16, [] { return ThemeUtil::titleColor(); });
    heading->setWeight(QFont::Medium);
    headerRow->addWidget(heading);
    headerRow->addStretch();
    warning_ = iconButton(QStringLiteral("assets/svgs/warning.svg"));
    warning_->setOnTap([this](QWidget*, QPoint) { showWarningDialog(); });
    headerRow->addWidget(warning_);
    headerRow->addSpacing(20);
    more_ = iconButton(QStringLiteral("assets/svgs/more.svg"));
    more_->setOnTap([this](QWidget*, QPoint) { moreFunction(); });
    headerRow->addWidget(more_);
    headerRow->addSpacing(20);
    leftColumn->addWidget(header);
    leftColumn->addWidget(new SeparatorLine);
    leftColumn->addSpacing(5);

    auto* listScroll = new QScrollArea;
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setWidgetResizable(true);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* listHost = new QWidget;
    listColumn_ = new QVBoxLayout(listHost);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    // The trailing stretch keeps a short list at the top. rebuildList() relies on it being the
    // last item and inserts the rows in front of it.
    listColumn_->addStretch(1);
    listScroll->setWidget(listHost);
    // setWidget turns the background fill on; the card's colour shows through instead.
    listHost->setAutoFillBackground(false);
    listScroll->viewport()->setAutoFillBackground(false);
    leftColumn->addWidget(listScroll, 1);
    body->addWidget(left);

    // Right panel: caption with the diff switch, a separator and the title and content views.
    rightPanel_ = new QWidget;
    auto* rightColumn = new QVBoxLayout(rightPanel_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(15, 10, 30, 6);
    caption->setSpacing(0);
    caption->addWidget(
        new ThemedLabel(QStringLiteral("*对比本地版本与历史备份，蓝色为新增内容，红色为删除内容"), 12,
                        [] { return ThemeUtil::subtitleColor(); }));
    caption->addStretch();
    switch_ = new CustomSwitch(isDiff_, [this](bool on) { setDiff(on); });
    switch_->setAccessibleName(QStringLiteral("对比本地版本与历史备份"));
    caption->addWidget(switch_);
    rightColumn->addLayout(caption);
    rightColumn->addWidget(new SeparatorLine);
    text_ = new DiffTextView;
    auto* textBox = new QVBoxLayout;
    textBox->setContentsMargins(10, 0, 10, 0);
    textBox->addWidget(text_);
    rightColumn->addLayout(textBox, 1);
    body->addWidget(rightPanel_, 1);
    column->addLayout(body, 1);

    // Draws the empty state before the versions arrive. It has to come after switch_ and text_ are
    // created, since refreshText() uses both.
    refresh();
    fireAndForget(getChapterAndHistoryList(),
                  QStringLiteral("ChapterHistoryDialog._getChapterAndHistoryList"));
}

QList<MouseHover*> ChapterHistoryDialogContent::versionRows() const {
    // Row i stands for versions_[i]. The next rebuildList() deletes these widgets, so the pointers
    // must not be kept across a reload.
    return rows_;
}

void ChapterHistoryDialogContent::setDiff(bool on) {
    isDiff_ = on;
    refresh();
}

void ChapterHistoryDialogContent::selectVersion(int index) {
    // The index is not checked here. refreshText() and overwriteLocalVersion() treat one outside
    // the list as no selection.
    selectedIndex_ = index;
    refresh();
}

QCoro::Task<> ChapterHistoryDialogContent::getChapterAndHistoryList() {
    QPointer<ChapterHistoryDialogContent> self(this);
    auto read = ChapterHistoryVersions::list(chapter_->id);
    QList<HistoryEntity> list = co_await std::move(read);
    // The dialog may have been closed during the read, and then no member may be touched.
    if (!self)
        co_return;
    // The new list must be in place before the rows are built from it. selectedIndex_ is a
    // position, not a version: if a reload puts a new backup in front, index 2 then means the
    // version that was at index 1.
    versions_ = std::move(list);
    rebuildList();
    refresh();
}

void ChapterHistoryDialogContent::moreFunction() {
    CustomPopoverMenu menu;
    menu.target = more_;
    menu.itemHeight = 34;
    menu.width = 110;
    // The menu actions run later, so they hold a guarded pointer and do nothing if the dialog has
    // gone by then.
    QPointer<ChapterHistoryDialogContent> self(this);
    menu.items = {
        {QStringLiteral("恢复选中备份"),
         std::nullopt,
         {},
         [self] {
             if (self)
                 self->showOverwriteLocalDialog();
         }},
        {QStringLiteral("清空所有备份"),
         std::nullopt,
         {},
         [self] {
             if (self)
                 self->showClearHistoryDialog();
         }},
    };
    showOnHostOf(this, menu);
}

void ChapterHistoryDialogContent::showWarningDialog() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("章节历史备份说明");
    alert.content = warningText;
    alert.hideCancel = true;
    alert.dismissible = true;
    showOnHostOf(this, alert);
}

void ChapterHistoryDialogContent::showOverwriteLocalDialog() {
    // Only an empty list is answered with a toast here; whether the selected index is in range is
    // tested in overwriteLocalVersion(), after the confirmation.
    if (versions_.isEmpty()) {
        HUDUtil::showToast(ChapterHistoryDialog::noHistoryToast);
        return;
    }
    CustomAlertDialog alert;
    alert.title = QStringLiteral("恢复选中备份");
    alert.content =
        QStringLiteral("使用选中时间节点的备份覆盖本地版本，覆盖时会对本地版本尝试自动备份，是否确认操作？");
    QPointer<ChapterHistoryDialogContent> self(this);
    alert.confirmCallback = [self] {
        // The dialog can disappear while the alert is open, so it is looked up again at the moment
        // of confirming.
        if (self)
            fireAndForget(self->overwriteLocalVersion(),
                          QStringLiteral("ChapterHistoryDialog._overwriteLocalVersion"));
    };
    showOnHostOf(this, alert);
}

void ChapterHistoryDialogContent::showClearHistoryDialog() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("清空所有备份");
    alert.content = QStringLiteral("清空本章节所有历史备份，清空后无法恢复，是否确认操作？");
    QPointer<ChapterHistoryDialogContent> self(this);
    alert.confirmCallback = [self] {
        if (self)
            fireAndForget(self->clearHistory(),
                          QStringLiteral("ChapterHistoryDialog._showClearHistoryDialog"));
    };
    showOnHostOf(this, alert);
}

// Saves the current text first and restores second. In the other order the backup would hold the
// restored text and the user's latest edits would be lost. The version and the callback are local
// copies, so the restore still happens if the dialog is closed during the save.
QCoro::Task<> ChapterHistoryDialogContent::overwriteLocalVersion() {
    if (selectedIndex_ < 0 || selectedIndex_ >= versions_.size())
        co_return;
    QPointer<ChapterHistoryDialogContent> self(this);
    // Copied first: the list may be reloaded while the local version is stored.
    const HistoryEntity version = versions_.at(selectedIndex_);
    const auto restore = restoreCallback_;
    auto save = autoSaveLocalChapter();
    co_await std::move(save);
    if (restore)
        restore(version);
    // The restore may have changed the live chapter, so the diff is computed again, but only if
    // there is still a dialog to show it.
    if (self)
        self->refresh();
}

// Touches no member after its wait, so unlike the other coroutines it needs no guard.
QCoro::Task<> ChapterHistoryDialogContent::autoSaveLocalChapter() {
    auto keep = ChapterHistoryVersions::keepLocal(*chapter_);
    co_await std::move(keep);
}

QCoro::Task<> ChapterHistoryDialogContent::clearHistory() {
    QPointer<ChapterHistoryDialogContent> self(this);
    auto clear = ChapterHistoryVersions::clear(chapter_->id);
    co_await std::move(clear);
    // The rows are not removed by hand: reading the list again brings them in line with what is
    // stored. The reload is not awaited, so the toast may appear before the list has changed, and
    // it appears even when the dialog is gone.
    if (self)
        fireAndForget(self->getChapterAndHistoryList(),
                      QStringLiteral("ChapterHistoryDialog._getChapterAndHistoryList"));
    HUDUtil::showToast(ChapterHistoryDialog::clearedToast);
}

// Replaces all rows with one per version. The old ones are deleted at once, not through
// deleteLater(), so this must not be called from a row's own tap handler.
void ChapterHistoryDialogContent::rebuildList() {
    for (MouseHover* row : rows_)
        delete row;
    rows_.clear();
    for (int i = 0; i < versions_.size(); ++i) {
        // The colour function compares its own i with selectedIndex_ each time it is asked, so a
        // new selection needs only a repaint and no new rows.
        auto* label = new ThemedLabel(TimeUtil::format(versions_[i].createdAt), 12, [this, i] {
            return QColor::fromRgba(i == selectedIndex_ ? selectedRowColor : rowColor);
        });
        label->setWeight(QFont::Medium);
        auto* padded = new QWidget;
        auto* box = new QVBoxLayout(padded);
        box->setContentsMargins(5, 10, 5, 10);
        box->addWidget(label);
        auto* row = new MouseHover(padded, nullptr);
        row->setCursor(Qt::PointingHandCursor);
        // The 20 px are the top and bottom margins of 10 set above: a label 15 px high gives a row
        // of 35 px.
        row->setFixedHeight(label->sizeHint().height() + 20);
        row->setOnTap([this, i](QWidget*, QPoint) { selectVersion(i); });
        // The last item is the stretch, so count() - 1 places the row just before it. With the
        // stretch alone the first row goes to 0 and the next to 1, which keeps the order of
        // versions_.
        listColumn_->insertWidget(listColumn_->count() - 1, row);
        rows_.append(row);
    }
}

// Repaints the existing rows and recomputes the text, but does not read versions again or create
// rows; after a change to versions_, rebuildList() has to run first.
void ChapterHistoryDialogContent::refresh() {
    for (MouseHover* row : rows_)
        row->update();
    refreshText();
    update();
}

void ChapterHistoryDialogContent::refreshText() {
    // Keeps the switch in step when setDiff() is called from code and not by a click.
    switch_->setValue(isDiff_);
    // Covers the time before the first load, an empty history and an index left beyond the end of
    // a shorter list.
    if (selectedIndex_ < 0 || selectedIndex_ >= versions_.size()) {
        text_->clearRuns();
        return;
    }
    const HistoryEntity& version = versions_.at(selectedIndex_);
    DiffTextView::Style style;
    style.color = ThemeUtil::titleColor();
    style.titleWeight = QFont::DemiBold;
    // Without the comparison the backup is shown by itself, passed as a single unchanged run so
    // that the same view can draw it.
    if (!isDiff_) {
        text_->showRuns({{TextDiff::Operation::Equal, version.title}},
                        {{TextDiff::Operation::Equal, version.content}}, style);
        return;
    }
    // The backup is the old text and the live chapter the new one, which matches the caption: with
    // "ab" in the backup and "abc" in the chapter, "c" counts as added. Both diffs run inside this
    // call, so a refresh with the switch on waits for them.
    QList<TextDiff::Diff> title = TextDiff::diff(version.title, chapter_->title, diffTimeoutMs);
    TextDiff::cleanupSemantic(title);
    QList<TextDiff::Diff> content = TextDiff::diff(version.content, chapter_->content, diffTimeoutMs);
    TextDiff::cleanupSemantic(content);
    text_->showRuns(title, content, style);
}

// Later fills cover earlier ones: the whole card gets the page colour, then the top right block
// and the right panel get the container colour, and the left column keeps the page colour.
// topRight_ and rightPanel_ sit in nested layouts and are direct children of this widget, so their
// geometry() can be used here without mapping. Putting either into a wrapper widget would shift
// its fill.
void ChapterHistoryDialogContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF card = rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    DialogCard::paintCardBackground(p, card);
    fillRounded(p, card, card, ThemeUtil::pageBgColor());
    fillRounded(p, card, QRectF(topRight_->geometry()), ThemeUtil::containerColor());
    fillRounded(p, card, QRectF(rightPanel_->geometry()), ThemeUtil::containerColor());
}
