/*
 * Shows the local and the cloud text of a chapter in conflict as one diff and carries out the
 * user's choice between them. The two halves of the button bar each open a confirmation alert, and
 * both alerts end in handleConflict(), which differs only in the version it passes on. When the
 * resolver succeeds, the dialog closes, the owner's callback runs and a sync is started, in that
 * order. When it fails, the dialog stays open for another try. The busy_ flag keeps a second
 * choice from starting while one is being carried out.
 */
#include "pages/book/dialogs/conflict_chapter_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/text_diff.h"
#include "pages/book/dialogs/diff_text_view.h"
#include "pages/book/logics/chapter_conflict_resolver.h"
#include "platform/pc_screen_util.h"
#include "services/sync/sync_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int diffTimeoutMs = 1000;

// A function and not a constant, because the result depends on the theme mode at the moment of the
// call.
QColor legendColor() {
    return QColor::fromRgba(ThemeUtil::isDarkMode() ? 0xFF808080 : 0xFFBDBEC2);
}

// One half of the button bar: centred text, the page colour while hovered.
class HalfButton : public MouseHover {
public:
    HalfButton(const QString& text, Qt::Corner corner, std::function<QColor()> color,
               std::function<void()> action)
        : text_(text)
        , corner_(corner)
        , color_(std::move(color)) {
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        QFont f = pixelFont(font(), 12, QFont::Medium);
        setFont(f);
        // Drops the row and position that a tap delivers, and tolerates an empty action.
        setOnTap([action = std::move(action)](QWidget*, QPoint) {
            if (action)
                action();
        });
        // paintEvent() reads the hover state, so each change of it has to request a repaint.
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (isHovered()) {
            // The half at the card's lower corner keeps the card's rounding.
            p.setRenderHint(QPainter::Antialiasing);
            // A fully rounded rectangle is joined with two plain ones that square off three of its
            // corners. For the left button at 100 x 40 they cover x 50 to 100 and y 0 to 20, so
            // only the bottom left corner stays round. Any corner other than Qt::BottomLeftCorner
            // is handled as the bottom right one.
            QPainterPath fill;
            fill.addRoundedRect(QRectF(rect()), radius, radius);
            const bool left = corner_ == Qt::BottomLeftCorner;
            QPainterPath square;
            square.addRect(QRectF(left ? width() / 2.0 : 0, 0, width() / 2.0, height()));
            square.addRect(QRectF(0, 0, width(), height() / 2.0));
            p.fillPath(fill.united(square), ThemeUtil::pageBgColor());
        }
        // The text comes after the fill, which would otherwise cover it while hovered.
        p.setPen(color_());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    static constexpr qreal radius = 8;
    QString text_;
    Qt::Corner corner_;
    std::function<QColor()> color_;
};

// Does not wait for the sync to finish; the caller goes on at once.
void startSync() {
    fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("SyncUtil.doSync"));
}
} // namespace

ConflictButtonBar::ConflictButtonBar(std::function<void()> onKeepLocal, std::function<void()> onTakeCloud,
                                     QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The 1-px top margin and the 1-px spacing leave room for the lines that paintEvent() draws.
    // Without these gaps the hover fill of a button would cover them.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(1);
    keepLocal_ = new HalfButton(
        keepLocalText, Qt::BottomLeftCorner, [] { return ThemeUtil::titleColor(); }, std::move(onKeepLocal));
    takeCloud_ = new HalfButton(
        takeCloudText, Qt::BottomRightCorner, [] { return QColor::fromRgba(ThemeUtil::redAccentColor); },
        std::move(onTakeCloud));
    row->addWidget(keepLocal_, 1);
    row->addWidget(takeCloud_, 1);
}

void ConflictButtonBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor line = ThemeUtil::containerSeparatorColor();
    p.fillRect(QRect(0, 0, width(), 1), line);
    // QRect::right() is the last column inside the button, so + 1 is the gap. At a width of 401
    // the left button covers 0 to 199, the line is at 200 and the right button starts at 201.
    p.fillRect(QRect(keepLocal_->geometry().right() + 1, 1, 1, height() - 1), line);
}

ConflictCard::ConflictCard(int maxWidth, QWidget* parent)
    : DialogCard(FrameOnly{}, parent) {
    setFixedWidth(maxWidth + 2 * shadowMargin);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // A maximum height that is not positive after the cast falls back to 620; the shadow margins
    // are added in either case.
    setFixedHeight((height > 0 ? height : 620) + 2 * shadowMargin);
}

quint64 ConflictChapterDialog::show(OverlayHost& host) const {
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    // A click beside the card does not dismiss the dialog, so a conflict is not put aside by
    // accident.
    options.clickMaskDismiss = false;
    return host.showDialog(new ConflictChapterDialogContent(localChapter, cloudChapter, onResolved), options);
}

ConflictChapterDialogContent::ConflictChapterDialogContent(ChapterEntity localChapter,
                                                           ChapterEntity cloudChapter,
                                                           std::function<void()> onResolved, QWidget* parent)
    : ConflictCard(ConflictChapterDialog::maxWidth, parent)
    , local_(std::move(localChapter))
    , cloud_(std::move(cloudChapter))
    , onResolved_(std::move(onResolved)) {
    auto* titleRow = addTitleRow(QStringLiteral("同步冲突"));
    titleRow->setContentsMargins(30, 0, 30, 0);
    titleRow->setSpacing(0);
    titleRow->addSpacing(5);
    warning_ = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/warning.svg"), 16,
                                                 [] { return ThemeUtil::titleColor(); }),
                              nullptr);
    warning_->setFixedSize(35, 24);
    warning_->setCursor(Qt::PointingHandCursor);
    warning_->setOnTap([this](QWidget*, QPoint) { showWarningDialog(); });
    titleRow->addWidget(warning_);
    auto* legend = new ThemedLabel(QStringLiteral("*对比本地版本与云端版本，蓝色为新增内容，红色为删除内容"),
                                   10, legendColor);
    legend->setWeight(QFont::Medium);
    titleRow->addWidget(legend);
    titleRow->addStretch();

    // The diffs turn the cloud text into the local one: blue is only local, red only in the cloud.
    QList<TextDiff::Diff> titleDiff = TextDiff::diff(cloud_.title, local_.title, diffTimeoutMs, true);
    TextDiff::cleanupSemantic(titleDiff);
    QList<TextDiff::Diff> contentDiff = TextDiff::diff(cloud_.content, local_.content, diffTimeoutMs, true);
    TextDiff::cleanupSemantic(contentDiff);
    text_ = new DiffTextView;
    DiffTextView::Style style;
    // The title colour, as in the history dialog: a fixed dark grey would vanish on the dark card.
    style.color = ThemeUtil::titleColor();
    style.titleWeight = QFont::Medium;
    style.contentWeight = QFont::Normal;
    text_->showRuns(titleDiff, contentDiff, style);
    auto* textBox = new QVBoxLayout;
    textBox->setContentsMargins(30, 25, 30, 0);
    textBox->addWidget(text_);
    frame()->addLayout(textBox, 1);

    buttons_ = new ConflictButtonBar([this] { showSaveLocalDialog(); }, [this] { showDeleteLocalDialog(); });
    frame()->addWidget(buttons_);
}

void ConflictChapterDialogContent::showWarningDialog() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("同步冲突说明");
    alert.content = QStringLiteral("当多台设备同时编辑同一章节或其他异常情况时，会造成章节同步冲突，冲突发生"
                                   "时，需及时解决问题，否则该章节不"
                                   "会继续上传云端。点击页面下方按钮，保留某一版本即可解决冲突。");
    alert.hideCancel = true;
    alert.dismissible = true;
    showOnHostOf(this, alert);
}

void ConflictChapterDialogContent::showSaveLocalDialog() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("保留本地版本");
    alert.content = QStringLiteral("保留本地版本会删除云端版本，是否确认操作？");
    // The alert may be confirmed after this dialog has gone; the guarded pointer then makes the
    // confirmation do nothing.
    QPointer<ConflictChapterDialogContent> self(this);
    alert.confirmCallback = [self] {
        if (self)
            fireAndForget(self->handleConflict(true),
                          QStringLiteral("ConflictChapterDialog._handleConflict"));
    };
    showOnHostOf(this, alert);
}

void ConflictChapterDialogContent::showDeleteLocalDialog() {
    CustomAlertDialog alert;
    alert.title = QStringLiteral("替换为云端版本");
    alert.content = QStringLiteral("替换为云端版本会删除本地版本，是否确认操作？");
    QPointer<ConflictChapterDialogContent> self(this);
    alert.confirmCallback = [self] {
        if (self)
            fireAndForget(self->handleConflict(false),
                          QStringLiteral("ConflictChapterDialog._handleConflict"));
    };
    showOnHostOf(this, alert);
}

// Passes the chosen version to the resolver and finishes the dialog. The version and the callback
// are copied into the coroutine, so a resolve that has begun still reports its result and starts
// the sync if the dialog is destroyed meanwhile.
QCoro::Task<> ConflictChapterDialogContent::handleConflict(bool keepLocal) {
    if (busy_)
        co_return;
    // Set before the first wait, so a second confirmation returns at once. It is cleared only on
    // failure; after a success it stays set while the dialog closes.
    busy_ = true;
    QPointer<ConflictChapterDialogContent> self(this);
    ChapterEntity chosen = keepLocal ? local_ : cloud_;
    const auto onResolved = onResolved_;
    auto resolve = ChapterConflictResolver::resolve(chosen);
    const bool ok = co_await std::move(resolve);
    if (!ok) {
        // Allows another attempt from the same dialog. Neither the callback nor the sync runs on
        // this path.
        if (self)
            self->busy_ = false;
        HUDUtil::showToast(ConflictChapterDialog::transactionFailedToast);
        co_return;
    }
    if (self) {
        // The dialog may no longer be held by a host or may have no entry, and then there is
        // nothing to close.
        if (auto* host = OverlayHost::holding(self)) {
            if (const auto entry = host->entryOf(self))
                host->closeEntry(entry);
        }
    }
    // Uses the local copy, because closing the entry may already have destroyed the dialog and its
    // onResolved_.
    if (onResolved)
        onResolved();
    // Comes last, so the sync starts only once the conflict is resolved and the owner has been
    // told.
    startSync();
}
