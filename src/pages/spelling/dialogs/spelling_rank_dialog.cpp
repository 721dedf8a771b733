/*
 * Shows a contest's ranking as painted rows that are thrown away and rebuilt whenever the ranking
 * logic reports a change. rowViews() turns the logic's members into display values, rebuild()
 * pairs them with the members by index, and a row then paints from its own copy. The content
 * starts the logic once its widgets exist and stops it in the destructor. The dialog's show() only
 * frames the content and sizes it to the window.
 */
#include "pages/spelling/dialogs/spelling_rank_dialog.h"

#include "appearance/accent_color.h"

#include "account/account.h"
#include "appearance/theme_util.h"
#include "base/clock.h"
#include "base/string_util.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/logics/spelling_rank_logic.h"
#include "pages/spelling/logics/spelling_text.h"
#include "widget/cached_image.h"
#include "widget/content_dialog_frame.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int listHeight = 470;

// One ranked member: place, avatar with the typing dot, nick with the progress bar, word count.
class RankRow : public QWidget {
public:
    // The view is a snapshot: a row is never updated, rebuild() replaces it. The avatar is a child
    // widget at y 7, which centres its 30 px in the row's 44.
    RankRow(const RoomUserEntity& member, const SpellingRankContent::RowView& view, QWidget* parent = nullptr)
        : QWidget(parent)
        , view_(view) {
        setFixedHeight(44);
        avatar_ = new CachedImage(member.userAvatar.value_or(QString()), this);
        avatar_->setImageSize(30, 30);
        avatar_->setGeometry(40, 7, 30, 30);
        // The avatar is drawn as a circle.
        avatar_->setMask(QRegion(0, 0, 30, 30, QRegion::Ellipse));
        setAccessibleName(view.nick);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(pixelFont(font(), 16, QFont::DemiBold));
        p.setPen(ThemeUtil::subtitleColor());
        p.drawText(QRectF(0, 0, 32, height()), Qt::AlignRight | Qt::AlignVCenter, view_.place);

        p.setPen(Qt::NoPen);
        p.setBrush(view_.typing ? accentColor() : ThemeUtil::placeholderColor());
        // The row paints this itself, so the avatar child lies above it. It shows because of the
        // avatar's round mask: the dot's centre (67, 34) is about 17 px from the avatar's centre
        // (55, 22), outside the radius of 15.
        p.drawEllipse(QRectF(64, 31, 6, 6));

        const qreal left = 80;
        const QFont f = pixelFont(font(), 14);
        p.setFont(f);
        QFontMetrics fm(f);
        const QString words = view_.words;
        // The count is measured first because it fixes where the bar ends. In a row 400 wide, a
        // count of 46 px takes 50 with its slack, the bar ends at 340 and the count's box runs
        // from 350 to 400.
        const qreal wordsWidth = fm.horizontalAdvance(words) + 4;
        const qreal right = width() - wordsWidth - 10;
        p.setPen(ThemeUtil::placeholderColor());
        p.drawText(QRectF(right + 10, 0, wordsWidth, height()), Qt::AlignRight | Qt::AlignVCenter, words);

        qreal nickRight = right;
        if (view_.self) {
            const QFont small = pixelSized(f, 10);
            p.setFont(small);
            p.setPen(accentColor());
            const qreal w = QFontMetrics(small).horizontalAdvance(QStringLiteral("自己")) + 2;
            p.drawText(QRectF(right - w, 4, w, 18), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("自己"));
            // Only the nick gives way to the tag; the bar below is still measured from `right` and
            // keeps its full width.
            nickRight -= w + 4;
            p.setFont(f);
        }
        p.setPen(ThemeUtil::titleColor());
        p.drawText(QRectF(left, 4, nickRight - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(view_.nick, Qt::ElideRight, int(nickRight - left)));

        const QRectF bar(left, 27, right - left, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeUtil::pageBgColor());
        p.drawRoundedRect(bar, 5, 5);
        // At 0 only the empty track shows; at 0.5 a track of 260 px is filled for 130.
        if (view_.progress > 0) {
            p.setBrush(accentColor());
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * view_.progress, bar.height()), 5,
                              5);
        }
    }

private:
    SpellingRankContent::RowView view_;
    CachedImage* avatar_;
};
} // namespace

SpellingRankContent::SpellingRankContent(qint64 roomId, QWidget* parent)
    : QWidget(parent)
    , logic_(new SpellingRankLogic(SpellingLogic::find(), roomId, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = ContentDialogFrame::scrollingColumn(&rows_);
    scroll->setFixedHeight(listHeight);
    rows_->addStretch(1);
    column->addWidget(scroll);
    bottom_ = new ThemedLabel({}, 12, [] { return ThemeUtil::subtitleColor(); });
    bottom_->setFixedHeight(30);
    column->addWidget(bottom_);
    // Connected once rows_ and bottom_ exist, since rebuild() uses both, and before start(), so a
    // change reported while starting is not missed. The direct rebuild() fills the dialog with
    // what the logic already has.
    connect(logic_, &SpellingRankLogic::changed, this, &SpellingRankContent::rebuild);
    rebuild();
    logic_->start();
}

SpellingRankContent::~SpellingRankContent() {
    // The logic is a child object, deleted only after this body has run, so it can still be called
    // here.
    logic_->stop();
}

QList<SpellingRankContent::RowView> SpellingRankContent::rowViews() const {
    QList<RowView> out;
    const Account& account = Account::_getInstance();
    const bool signedIn = account.isLogin() && account.user->id.has_value();
    const qint64 me = signedIn ? *account.user->id : 0;
    // One reading of the clock serves the whole list, so the typing state of all members is judged
    // at the same moment.
    const qint64 now = Clock::nowMs();
    const auto& rows = logic_->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const RoomUserEntity& m = rows[i];
        RowView v;
        v.place = SpellingRankLogic::place(m, i);
        v.nick = StringUtil::cut(m.userNick.value_or(QString()), SpellingText::maxNickLength);
        // Both ids must be present; otherwise a missing id could match the 0 that `me` holds when
        // nobody is signed in.
        v.self = signedIn && m.userId.has_value() && *m.userId == me;
        v.words = QString::number(m.wordCount.value_or(0)) + QStringLiteral("字");
        v.progress = logic_->progress(m);
        v.typing = SpellingRankLogic::isTyping(m, now);
        out << v;
    }
    return out;
}

QString SpellingRankContent::bottomText() const {
    return bottom_->text();
}

void SpellingRankContent::rebuild() {
    ContentDialogFrame::clear(rows_);
    const auto views = rowViews();
    const auto& rows = logic_->rows();
    for (int i = 0; i < rows.size(); ++i)
        rows_->addWidget(new RankRow(rows[i], views[i]));
    // The stretch goes in last again after each refill, which keeps a short list packed at the
    // top.
    rows_->addStretch(1);
    bottom_->setText(logic_->bottomLine());
}

quint64 SpellingRankDialog::show(OverlayHost& host) const {
    auto* frame = new ContentDialogFrame(QStringLiteral("拼字排行"), new SpellingRankContent(roomId));
    const int m = DialogCard::shadowMargin;
    // A window 320 wide would leave 280, which is raised to 300; a wide one is capped at maxWidth.
    // The shadow's margins come on top, so the limits hold for the visible card.
    frame->setFixedWidth(std::min(ContentDialogFrame::maxWidth, std::max(300, host.width() - 40)) + 2 * m);
    DialogOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = true;
    options.keepSingle = true;
    options.tag = tag;
    options.animation = OverlayAnimation::fade;
    // It opens by itself when a contest ends, as the last words are typed: they go to the chapter.
    options.takeFocus = false;
    return host.showDialog(frame, options);
}
