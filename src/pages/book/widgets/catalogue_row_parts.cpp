#include "pages/book/widgets/catalogue_row_parts.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "base/time_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "widget/custom_popover_menu.h"
#include "widget/pixel_font.h"
#include "widget/shaped_runs.h"

#include <QPainter>

namespace CatalogueRowParts {

QColor accent(int alpha) {
    QColor c = QColor::fromRgba(ThemeUtil::primaryColor);
    c.setAlpha(alpha);
    return c;
}

QColor hoverColor() {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    return config ? config->adjustableContainerCoverColor() : ThemeUtil::pageBgColor();
}

ChapterFace chapterFace(const ChapterEntity& chapter, bool active) {
    return {chapter.id,    chapter.title, chapter.wordCount,           chapter.updatedAt,
            chapter.dirty, chapter.type,  !chapter.volumeId.isEmpty(), active};
}

bool ChapterFace::operator==(const ChapterFace& other) const {
    return id == other.id && title == other.title && wordCount == other.wordCount && dirty == other.dirty &&
           type == other.type && inVolume == other.inVolume && active == other.active &&
           (updatedAt == other.updatedAt ||
            TimeUtil::dateTimeStr(updatedAt) == TimeUtil::dateTimeStr(other.updatedAt));
}

QRect chapterFiguresRect(const QRect& r) {
    return {r.left(), r.top() + secondLineTop, r.width(), secondLineHeight};
}

void paintChapter(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool active, bool hovered,
                  const QRect& exposed) {
    if (active)
        p.fillRect(r, accent(26));
    else if (hovered)
        p.fillRect(r, hoverColor());
    const bool outline = chapter.type > ChapterEntity::chapterType;
    const int left = !chapter.volumeId.isEmpty() ? 45 : (outline ? 15 : 30);
    const QColor titleColor = active ? accent() : ThemeUtil::titleColor();
    QRect first(r.left() + left, r.top() + firstLineTop, r.width() - left - 15, firstLineHeight);
    // A save repaints the figures alone: the title is not shaped again for them.
    const bool titleShown = exposed.isNull() || exposed.intersects(first.adjusted(-left, 0, 15, 0));
    if (outline && titleShown) {
        p.setFont(pixelFont(p.font(), 10));
        p.setPen(titleColor);
        const QString kind = BookMenuLogic::outlineTypeList().value(int(chapter.type));
        p.drawText(first, Qt::AlignRight | Qt::AlignVCenter, kind);
        first.setRight(first.right() - p.fontMetrics().horizontalAdvance(kind) - 8);
    }
    if (titleShown) {
        p.setFont(pixelFont(p.font(), 13));
        p.setPen(titleColor);
        p.drawText(first, Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(chapter.title.trimmed(), p.font(), first.width()));
    }
    QStringList figures{QStringLiteral("%1字").arg(chapter.wordCount),
                        TimeUtil::dateTimeStr(chapter.updatedAt)};
    if (chapter.dirty == 1)
        figures << QStringLiteral("尚未同步");
    p.setFont(pixelFont(p.font(), 10));
    p.setPen(active ? accent(140) : ThemeUtil::subtitleColor());
    // Drawn from shaped runs: a save changes the count and repaints this line while the author
    // types, and the words around the numbers stay the same. Cut at the row's end as text
    // drawn into the line's box is.
    static ShapedRuns shapes;
    const QRect box(r.left() + left, r.top() + secondLineTop, r.right() - r.left() - left, secondLineHeight);
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    int x = box.left();
    for (const auto& text : figures) {
        const ShapedRuns::Line line = shapes.lay(text, p.font());
        ShapedRuns::draw(p, line, x, ShapedRuns::centredBaseline(line, box.top(), box.height()));
        x += qRound(ShapedRuns::width(line)) + 15;
    }
    p.restore();
}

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
