/*
 * Paints a chapter or outline row and works out how little of it has to be painted again after a
 * change. The list view takes a ChapterFace of a row, compares it with the one it kept and, when
 * the title line is the same, asks changedFigures for the region to update; paintChapter then
 * draws within that region. Both get the figures from layFigures with the same box and font, which
 * is what makes the region match the drawing. The row's menu is built here too and sends its
 * choices to the controller or the presenter.
 */
#include "pages/book/widgets/catalogue_row_parts.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "base/time_util.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "widget/custom_popover_menu.h"
#include "widget/pixel_font.h"
#include "widget/shaped_runs.h"

#include <QPainter>
#include <QRegion>

namespace CatalogueRowParts {

QColor hoverColor(EditorConfigLogic* config) {
    return config ? config->adjustableContainerCoverColor() : ThemeUtil::pageBgColor();
}

// The values are matched to the fields by position, so the order must follow the struct. Word
// count, time, dirty flag and type are all qint64 in a row: swapping two of them would still
// compile.
ChapterFace chapterFace(const ChapterEntity& chapter, bool active) {
    return {chapter.id,    chapter.title, chapter.wordCount,           chapter.updatedAt,
            chapter.dirty, chapter.type,  !chapter.volumeId.isEmpty(), active};
}

// The times are formatted only when everything else matches and the raw stamps differ, which keeps
// the usual comparison of an unchanged row cheap.
bool ChapterFace::operator==(const ChapterFace& other) const {
    return id == other.id && title == other.title && wordCount == other.wordCount && dirty == other.dirty &&
           type == other.type && inVolume == other.inVolume && active == other.active &&
           (updatedAt == other.updatedAt ||
            TimeUtil::dateTimeStr(updatedAt) == TimeUtil::dateTimeStr(other.updatedAt));
}

// Spans the full row width whatever the inset, so one rectangle covers the line for every kind of
// row: with the constants, 13 px starting 30 px below the row's top.
QRect chapterFiguresRect(const QRect& r) {
    return {r.left(), r.top() + secondLineTop, r.width(), secondLineHeight};
}

namespace {
// The volume is tested first: an entry inside one is inset 45 even when its type is an outline's.
int chapterInset(bool inVolume, qint64 type) {
    return inVolume ? 45 : (type > ChapterEntity::chapterType ? 15 : 30);
}

// QRect::right() is left + width - 1, so the box ends one pixel before the row's last column: a
// 300-px row at 0 with inset 30 gives a width of 299 - 30 = 269. Painting and change detection
// must both use this box.
QRect figuresBox(const QRect& r, int left) {
    return {r.left() + left, r.top() + secondLineTop, r.right() - r.left() - left, secondLineHeight};
}

// One text of the figures line, laid where it is drawn.
struct FigureText {
    ShapedRuns::Line line;
    qreal x = 0;
    qreal baseline = 0;
};

QList<FigureText> layFigures(const QRect& box, qint64 wordCount, qint64 updatedAt, qint64 dirty,
                             const QFont& font) {
    QStringList figures{QString::number(wordCount) + u'字', TimeUtil::dateTimeStr(updatedAt)};
    // Exactly 1 adds the third text; other values leave two. changedFigures relies on this
    // difference in count.
    if (dirty == 1)
        figures << QStringLiteral("尚未同步");
    // A save lays its row's figures before and after, and the paint lays the new ones again:
    // the last few lines laid are kept.
    struct Laid {
        QRect box;
        QFont font;
        QStringList figures;
        QList<FigureText> texts;
    };
    // Shared by all rows and reached without a lock, so this function belongs to one thread. The
    // box is part of the key because the kept positions are absolute: two rows with equal figures
    // do not share an entry.
    static QList<Laid> kept;
    for (const Laid& done : std::as_const(kept))
        if (done.box == box && done.figures == figures && done.font == font)
            return done.texts;
    // Drawn from shaped runs: a save changes the count and repaints this line while the author
    // types, and the words around the numbers stay the same.
    static ShapedRuns shapes;
    QList<FigureText> laid;
    int x = box.left();
    for (const QString& text : figures) {
        FigureText figure{shapes.lay(text, font), qreal(x), 0};
        figure.baseline = ShapedRuns::centredBaseline(figure.line, box.top(), box.height());
        // The width is rounded so that the next text starts on a whole pixel: from x 30, a text
        // 41.6 wide puts the next at 30 + 42 + 15 = 87.
        x += qRound(ShapedRuns::width(figure.line)) + 15;
        laid.append(std::move(figure));
    }
    // Four entries at most, the oldest laid going first; finding an entry again does not renew it.
    if (kept.size() >= 4)
        kept.removeFirst();
    kept.append({box, font, figures, laid});
    return laid;
}
} // namespace

void paintChapter(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool active, bool hovered,
                  EditorConfigLogic* config, const QRegion* area) {
    // Active wins over hovered, so the pointer does not change the ground of the open chapter.
    if (active)
        p.fillRect(r, accentColor(26 / 255.0));
    else if (hovered)
        p.fillRect(r, hoverColor(config));
    const bool outline = chapter.type > ChapterEntity::chapterType;
    const int left = chapterInset(!chapter.volumeId.isEmpty(), chapter.type);
    const QColor titleColor = active ? accentColor() : ThemeUtil::titleColor();
    // Derived before the title code below puts other fonts on the painter.
    const QFont figuresFont = pixelFont(p.font(), 10);
    // Leaves 15 px free at the right: a 300-px row with inset 30 has 255 px for its title.
    QRect first(r.left() + left, r.top() + firstLineTop, r.width() - left - 15, firstLineHeight);
    // A save repaints the figures alone: the title is not shaped again for them.
    const bool titleShown = !area || area->intersects(first.adjusted(-left, 0, 15, 0));
    if (outline && titleShown) {
        p.setFont(pixelFont(p.font(), 10));
        p.setPen(titleColor);
        // value() gives an empty string for a type the list does not reach, so such a row is drawn
        // without a label.
        const QString kind = BookMenuLogic::outlineTypeList().value(int(chapter.type));
        p.drawText(first, Qt::AlignRight | Qt::AlignVCenter, kind);
        // The title gives up the label's width and a gap of 8, so its elision stops short of the
        // label. This has to come before the title is drawn.
        first.setRight(first.right() - p.fontMetrics().horizontalAdvance(kind) - 8);
    }
    if (titleShown) {
        p.setFont(pixelFont(p.font(), 13));
        p.setPen(titleColor);
        p.drawText(first, Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(chapter.title.trimmed(), p.font(), first.width()));
    }
    p.setFont(figuresFont);
    p.setPen(active ? accentColor(140 / 255.0) : ThemeUtil::subtitleColor());
    ShapedRuns::warmDigits(p, figuresFont);
    // Cut at the row's end as text drawn into the line's box is.
    const QRect box = figuresBox(r, left);
    // The painter goes on to other rows, so the clip must not outlast this line. Intersecting
    // keeps any clip the painter already has.
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    for (const FigureText& figure :
         layFigures(box, chapter.wordCount, chapter.updatedAt, chapter.dirty, figuresFont))
        ShapedRuns::draw(p, figure.line, figure.x, figure.baseline, area);
    p.restore();
}

// The inset comes from `now` alone, so the faces must agree on type and volume membership, which
// sameTitleLine() ensures.
QRegion changedFigures(const QRect& r, const ChapterFace& before, const ChapterFace& now, const QFont& font) {
    const QRect box = figuresBox(r, chapterInset(now.inVolume, now.type));
    const QFont figuresFont = pixelFont(font, 10);
    const QList<FigureText> was =
        layFigures(box, before.wordCount, before.updatedAt, before.dirty, figuresFont);
    const QList<FigureText> is = layFigures(box, now.wordCount, now.updatedAt, now.dirty, figuresFont);
    // The sync note came or went, so the texts cannot be compared in pairs and the whole line is
    // painted again.
    if (was.size() != is.size())
        return chapterFiguresRect(r);
    // As the status line does it: a piece in the same place with the same text stays.
    QRegion changed;
    for (qsizetype i = 0; i < is.size(); ++i) {
        const FigureText& a = was.at(i);
        const FigureText& b = is.at(i);
        // A text that moved vertically leaves no ink in place, so comparing its pieces would gain
        // nothing.
        if (a.baseline != b.baseline) {
            changed += chapterFiguresRect(r);
            continue;
        }
        changed += ShapedRuns::changedInk(a.line, a.x, b.line, b.x, box.top(), box.height());
    }
    // Ink reaching beyond the line is cut off, which keeps the title line out of the update.
    return changed & chapterFiguresRect(r);
}

// The entries share ownership of the presenter and hold the chapter by value, but `logic` is a
// plain pointer and has to outlive the menu.
void showChapterMenu(BookMenuLogic* logic, const std::shared_ptr<CataloguePresenter>& presenter,
                     const ChapterPtr& chapter, QPoint windowPos) {
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    const bool outline = chapter->type != ChapterEntity::chapterType;
    menu.items << CustomPopoverMenuItem{QStringLiteral("分屏编辑"), std::nullopt, {}, [logic, chapter] {
                                            fireAndForget(logic->rightTabOpenChapter(chapter),
                                                          QStringLiteral("split open"));
                                        }};
    if (outline)
        menu.items << CustomPopoverMenuItem{QStringLiteral("修改类型"),
                                            std::nullopt,
                                            {},
                                            [presenter, chapter] { presenter->changeOutlineType(chapter); }};
    // The one-element list makes exportChapters choose its single-chapter mode.
    menu.items << CustomPopoverMenuItem{outline ? QStringLiteral("导出大纲") : QStringLiteral("导出章节"),
                                        std::nullopt,
                                        {},
                                        [presenter, chapter] { presenter->exportChapters({chapter}); }};
    menu.items << CustomPopoverMenuItem{outline ? QStringLiteral("删除大纲") : QStringLiteral("删除章节"),
                                        QColor::fromRgba(ThemeUtil::redAccentColor),
                                        {},
                                        [presenter, chapter] { presenter->deleteChapter(chapter); }};
    if (OverlayHost* on = presenter->host())
        menu.show(*on);
}

} // namespace CatalogueRowParts
