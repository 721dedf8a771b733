#include "pages/book/widgets/editor_body_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "services/sounds/keyboard_sound_manager.h"
#include "widget/empty_data_placeholder.h"
#include "widget/line_painter.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The scrolling page: title box, content area, bottom space; the ruled lines behind the content
// area. A click on the area the content field does not take focuses the content field.
class PageCanvas : public QWidget {
public:
    using QWidget::QWidget;
    LinePainter lines;
    QRect contentArea;
    // The page's colour, when it paints it itself (see EditorBodyWidget::setBackdrop).
    std::optional<QColor> ground;

    void setGround(std::optional<QColor> colour) {
        if (colour == ground)
            return;
        ground = colour;
        // Opaque, a scroll moves what is painted instead of painting the page again.
        setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!ground && (!lines.visible || contentArea.isEmpty()))
            return;
        QPainter p(this);
        if (ground)
            p.fillRect(event->rect(), *ground);
        if (!lines.visible || contentArea.isEmpty())
            return;
        p.translate(contentArea.topLeft());
        lines.paint(p, contentArea.height(), QRectF(event->rect().translated(-contentArea.topLeft())));
    }
};

// The split-screen header: title, the active pane's accent rule and, on pane "2", a close cross.
class PaneHeader : public QWidget {
public:
    PaneHeader(QString tag, EditorConfigLogic* config, EditorBodyTabManagerLogic* manager, QWidget* parent)
        : QWidget(parent)
        , tag_(std::move(tag))
        , config_(config)
        , manager_(manager) {
        setFixedHeight(EditorBodyWidget::headerHeight);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        auto* config = config_;
        const bool dark = ThemeUtil::isDarkMode();
        QColor fill = dark ? QColor::fromRgba(0xFF292C33) : QColor(Qt::white);
        fill.setAlphaF(config ? float(config->adjustableSidebarOpacity()) : 1.0f);
        p.fillRect(rect(), fill);
        auto* manager = manager_.data();
        QColor rule(Qt::transparent);
        if (manager && manager->activeTag() == tag_) {
            rule = accentColor();
            rule.setAlphaF(0.6f);
        } else if (config && config->isNormalBgStyle()) {
            rule = dark ? QColor(0xAA, 0xAA, 0xAA, 51) : QColor::fromRgba(0xFFF2F4F8);
        }
        p.fillRect(QRect(0, height() - 1, width(), 1), rule);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

private:
    QString tag_;
    EditorConfigLogic* config_;
    QPointer<EditorBodyTabManagerLogic> manager_;
};

// The room the caret check keeps under the caret's line while the author types, when the page
// follows the caret; none otherwise.
double typingBottomRoom(const EditorConfigLogic* config, int viewHeight) {
    if (!config || !config->isAdaptiveEditorScroll())
        return 0;
    return 20 + viewHeight * config->bottomMarginPercent() / 100.0;
}

// The animated scroll of `bar` under way, if any. A stopped one is deleted only later.
QPropertyAnimation* runningScroll(QScrollBar* bar) {
    for (auto* animation : bar->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        if (animation->state() == QAbstractAnimation::Running)
            return animation;
    return nullptr;
}
} // namespace

EditorBodyWidget::EditorBodyWidget(const QString& tag, const Controllers& controllers, QWidget* parent)
    : QWidget(parent)
    , tag_(tag)
    , logic_(controllers.pane)
    , manager_(controllers.panes)
    , config_(controllers.config) {
    stack_ = new QStackedLayout(this);
    placeholder_ = new EmptyDataPlaceholder(placeholderText());
    editor_ = new QWidget;
    stack_->addWidget(placeholder_);
    stack_->addWidget(editor_);
    if (!logic_)
        return;

    auto* column = new QVBoxLayout(editor_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PaneHeader(tag_, config_, manager_, editor_);
    header->onClick = [this] {
        if (logic_)
            logic_->switchCurrentTab();
    };
    header_ = header;
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(5, 0, 0, 1);
    headerRow->setSpacing(0);
    // Painted as plain text: a title may come from an import or another device.
    headerTitle_ = new ThemedLabel(QString(), 12, [] { return ThemeUtil::titleColor(); });
    headerTitle_->setObjectName(QStringLiteral("paneHeaderTitle"));
    headerTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    headerRow->addWidget(headerTitle_, 1);
    if (tag_ == EditorBodyTabManagerLogic::rightTag) {
        auto* cross = new MouseHover(
            new SvgAssetWidget(QStringLiteral("assets/svgs/close.svg"), 12,
                               SvgAssetWidget::ColorSource([] { return ThemeUtil::titleColor(); })),
            header_);
        cross->setFixedSize(24, 24);
        cross->setHoverCursor(Qt::PointingHandCursor);
        cross->setOnTap([manager = manager_](QWidget*, QPoint) {
            if (manager)
                manager->closeDoubleTab();
        });
        headerRow->addWidget(cross);
        headerRow->addSpacing(5);
    }
    column->addWidget(header_);

    // Stays while a save failed and the text is not stored yet.
    saveNotice_ = new QLabel;
    saveNotice_->setObjectName(QStringLiteral("saveFailureNotice"));
    saveNotice_->setTextFormat(Qt::PlainText);
    saveNotice_->setWordWrap(true);
    saveNotice_->setContentsMargins(12, 6, 12, 6);
    saveNotice_->setAutoFillBackground(true);
    {
        QPalette np = saveNotice_->palette();
        np.setColor(QPalette::Window, QColor(0xFF, 0xEB, 0xEE));
        np.setColor(QPalette::WindowText, QColor(0xC6, 0x28, 0x28));
        saveNotice_->setPalette(np);
    }
    saveNotice_->hide();
    column->addWidget(saveNotice_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    // The editor background shows through the page.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    page_ = new PageCanvas;
    page_->setCursor(Qt::IBeamCursor);
    page_->installEventFilter(this);
    scroll_->setWidget(page_);
    page_->setAutoFillBackground(false); // setWidget turns it on
    // The page grows at the bottom as the text does: what it showed stays where it was.
    page_->setAttribute(Qt::WA_StaticContents);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);

    titleField_ = new EditorContentField(logic_->titleController(), false, page_);
    titleField_->setMaxLength(EditorBodyTabLogic::maxTitleLength);
    titleField_->setPlaceholderText(QStringLiteral("请输入标题"));
    titleField_->setAccessibleName(QStringLiteral("章节标题"));
    contentField_ = new EditorContentField(logic_->contentController(), true, page_);
    contentField_->setPlaceholderText(QStringLiteral("请输入正文"));
    contentField_->setAccessibleName(QStringLiteral("正文"));
    // The field grows at the bottom with its text and never scrolls itself: a new line paints the
    // line, not the whole field again.
    contentField_->setAttribute(Qt::WA_StaticContents);
    contentField_->viewport()->setAttribute(Qt::WA_StaticContents);
    // Keys typed into either field may sound.
    KeyboardSoundManager::instance().addFocusNode(titleField_);
    KeyboardSoundManager::instance().addFocusNode(contentField_);

    QPointer<EditorBodyTabLogic> logic = logic_;
    contentField_->setFormatter(
        [logic](const TextEditingValue& oldValue, const TextEditingValue& newValue, bool ime) {
            if (logic)
                logic->contentWillChange(oldValue, newValue, ime);
        });
    connect(contentField_, &EditorContentField::userEdited, logic_,
            &EditorBodyTabLogic::contentDidChangeByUser);
    connect(contentField_, &EditorContentField::focusChanged, logic_, &EditorBodyTabLogic::setContentFocused);
    connect(titleField_, &EditorContentField::focusChanged, logic_, &EditorBodyTabLogic::setTitleFocused);
    connect(contentField_, &EditorContentField::undoRequested, logic_, &EditorBodyTabLogic::undo);
    connect(contentField_, &EditorContentField::redoRequested, logic_, &EditorBodyTabLogic::redo);
    connect(contentField_, &EditorContentField::heightChanged, this, &EditorBodyWidget::relayoutPage);
    connect(contentField_, &EditorContentField::caretNavigated, this, &EditorBodyWidget::showContentCaret);
    connect(contentField_, &EditorContentField::editLaidOut, this, &EditorBodyWidget::keepCaretShown);
    connect(titleField_, &EditorContentField::heightChanged, this, &EditorBodyWidget::relayoutPage);
    connect(logic_, &EditorBodyTabLogic::contentFocusRequested, this, &EditorBodyWidget::requestContentFocus);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, contentField_,
            &EditorContentField::refreshHighlights);
    // A caret the page could not reach yet is shown once the page has grown to it; a scroll of
    // the author's own gives that up.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (caretBeyondPage_)
            showContentCaret();
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { caretBeyondPage_ = false; });

    // On the page, above both fields, kept in the corner of the page area as the page scrolls: a
    // translucent widget over the scroll area would have every scroll step paint all of the page
    // again, where on the page the step moves what is painted and paints the uncovered strip.
    badge_ = new EditorSensitiveWidget(tag_, controllers.sensitive, logic_, config_, page_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &EditorBodyWidget::placeBadge);
    // A detection run changes the badge's size: it is anchored again at the corner.
    if (auto* sensitive = controllers.sensitive)
        connect(sensitive, &BaseLogic::changed, this, &EditorBodyWidget::placeBadge);
    // The header follows every edit of the title, which the pane controller does not announce.
    connect(logic_->titleController(), &RichTextEditingController::valueChanged, this,
            &EditorBodyWidget::refreshHeaderTitle);

    connect(logic_, &BaseLogic::changed, this, &EditorBodyWidget::refresh);
    connect(logic_, &EditorBodyTabLogic::saveFailureChanged, this, &EditorBodyWidget::refresh);
    if (config_)
        connect(config_, &BaseLogic::changed, this, [this] {
            applyStyles();
            applyGround();
            refresh();
        });
    if (manager_)
        connect(manager_, &BaseLogic::changed, this, &EditorBodyWidget::refresh);
    logic_->setViewport(this);
    applyStyles();
    refresh();
}

EditorBodyWidget::~EditorBodyWidget() {
    KeyboardSoundManager::instance().removeFocusNode(titleField_);
    KeyboardSoundManager::instance().removeFocusNode(contentField_);
    if (logic_)
        logic_->setViewport(nullptr);
}

qreal EditorBodyWidget::lineHeight() const {
    const EditorTextStyle style = logic_ ? logic_->contentStyle() : EditorTextStyle{};
    return style.fontSize * style.lineHeight;
}

void EditorBodyWidget::applyStyles() {
    if (!logic_)
        return;
    titleField_->applyStyle(logic_->titleStyle());
    contentField_->applyStyle(logic_->contentStyle());
    relayoutPage();
}

void EditorBodyWidget::setBackdrop(EditorBackgroundWidget* backdrop) {
    backdrop_ = backdrop;
    applyGround();
}

void EditorBodyWidget::applyGround() {
    if (!page_)
        return;
    auto* canvas = static_cast<PageCanvas*>(page_);
    const std::optional<QColor> ground = backdrop_ ? backdrop_->solidColor() : std::nullopt;
    canvas->setGround(ground);
    titleField_->setGround(ground);
    // The content field lies on the page at the corner of the ruled area.
    contentField_->setGround(ground, canvas->lines);
}

void EditorBodyWidget::refresh() {
    const bool open = logic_ && logic_->chapter();
    stack_->setCurrentWidget(open ? editor_ : placeholder_);
    if (!open)
        return;
    saveNotice_->setText(logic_->saveFailure());
    saveNotice_->setAccessibleName(logic_->saveFailure());
    saveNotice_->setVisible(!logic_->saveFailure().isEmpty());
    auto* manager = manager_.data();
    header_->setVisible(manager && manager->isDoubleTab());
    refreshHeaderTitle();
    header_->update();
    badge_->update();
    relayoutPage();
}

void EditorBodyWidget::refreshHeaderTitle() {
    // The label elides at its own width when it paints.
    const ChapterPtr chapter = logic_ ? logic_->chapter() : nullptr;
    headerTitle_->setText(chapter ? QString(chapter->title).trimmed() : QString());
}

QString EditorBodyWidget::headerTitle() const {
    return headerTitle_ ? headerTitle_->text() : QString();
}

void EditorBodyWidget::placeBadge() {
    if (!badge_ || !scroll_)
        return;
    const QSize s = badge_->sizeHint();
    // The corner of the page area, in the page's coordinates where the page now lies.
    const QRect area = scroll_->geometry().translated(-page_->mapTo(editor_, QPoint(0, 0)));
    const QRect place(area.right() - 15 - s.width() + 1, area.bottom() - 10 - s.height() + 1, s.width(),
                      s.height());
    // Every detection run and scroll step asks: the badge moves and repaints only when its place
    // or count changed.
    if (badge_->geometry() != place)
        badge_->setGeometry(place);
    if (page_->children().constLast() != badge_)
        badge_->raise();
    badge_->refresh();
}

void EditorBodyWidget::relayoutPage() {
    if (!scroll_ || !logic_)
        return;
    const int w = scroll_->viewport()->width();
    const int h = scroll_->viewport()->height();
    sidePadding_ = config_ ? config_->horizontalPadding() : 20;
    const int textWidth = std::max(0, w - 2 * sidePadding_);
    logic_->setViewSize(textWidth, h);
    const int bottomPercent = config_ ? config_->bottomMarginPercent() : 0;
    bottomSpace_ = int(20 + h * bottomPercent / 100.0);
    minContentHeight_ = std::max(0, h - EditorBodyTabLogic::titleHeight - bottomSpace_);

    const int titleH = std::min(EditorBodyTabLogic::titleHeight, titleField_->contentHeight() + 3);
    titleField_->setGeometry(sidePadding_, EditorBodyTabLogic::titleHeight - titleH, textWidth, titleH);
    contentField_->setFixedWidth(textWidth);
    const int contentH = std::max(minContentHeight_, contentField_->contentHeight() + 3);
    contentField_->setGeometry(sidePadding_, EditorBodyTabLogic::titleHeight, textWidth, contentH);
    auto* canvas = static_cast<PageCanvas*>(page_);
    const QRect oldArea = canvas->contentArea;
    const LinePainter oldLines = canvas->lines;
    canvas->contentArea =
        QRect(sidePadding_, EditorBodyTabLogic::titleHeight, textWidth, contentH + bottomSpace_);
    const int underline = config_ ? config_->underlineType() : 0;
    canvas->lines.width = textWidth;
    canvas->lines.lineSpacing = lineHeight();
    canvas->lines.visible = underline != 0 && lineHeight() > 0;
    canvas->lines.dashed = underline == 3 || underline == 4;
    QColor lineColor =
        (underline == 1 || underline == 3) ? QColor::fromRgba(0xFF333333) : QColor::fromRgba(0xFFCCCCCC);
    lineColor.setAlphaF(0.5f);
    canvas->lines.color = lineColor;
    // A page that only grew or shrank at the bottom (a line more or less) keeps what it painted:
    // the lines lie from the top down.
    const bool lookChanged = canvas->lines != oldLines || canvas->contentArea.left() != oldArea.left() ||
                             canvas->contentArea.width() != oldArea.width() ||
                             canvas->contentArea.top() != oldArea.top() || page_->width() != w;
    page_->resize(w, EditorBodyTabLogic::titleHeight + contentH + bottomSpace_);
    if (lookChanged)
        page_->update();
    applyGround();

    placeBadge();
}

void EditorBodyWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutPage();
}

bool EditorBodyWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::MouseButtonPress)
        requestContentFocus();
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        const int before = resize->oldSize().height();
        const int offset = scroll_->verticalScrollBar()->value();
        relayoutPage();
        // Once the scroll area has given its bar the range of the new height.
        if (before > resize->size().height())
            QMetaObject::invokeMethod(
                this, [this, offset, before] { keepCaretOnShorterPage(offset, before); },
                Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void EditorBodyWidget::keepCaretOnShorterPage(int offset, int heightBefore) {
    // A row opened under the page (the phrases) or a lower window takes the page's bottom away:
    // the line the author is typing on, shown there before, stays shown, over the bottom margin
    // as typing keeps it.
    if (!contentField_ || !contentField_->hasFocus())
        return;
    const LineSpan line = caretLineOnPage();
    const int shownTo = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
    if (line.top < offset || line.bottom > offset + heightBefore || line.bottom <= shownTo)
        return;
    showLineOverMargin(line.bottom);
}

EditorBodyWidget::LineSpan EditorBodyWidget::caretLineOnPage() const {
    // The caret's line gives its top and bottom without measuring its x.
    const QRect caret = contentField_->lineRectAt(contentField_->textCursor().position());
    const int top = contentField_->viewport()->mapTo(page_, caret.topLeft()).y();
    return {top, top + caret.height()};
}

void EditorBodyWidget::showLineOverMargin(int bottom) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A scroll still under way would take the page back up.
    if (QPropertyAnimation* running = runningScroll(bar))
        running->stop();
    const int viewHeight = scroll_->viewport()->height();
    const int over = int(std::ceil(typingBottomRoom(config_, viewHeight)));
    caretBeyondPage_ = bottom > bar->maximum() + viewHeight;
    bar->setValue(std::min(bar->maximum(), bottom - viewHeight + over));
}

void EditorBodyWidget::showContentCaret() {
    // The whole caret line, with a little room above it; below it the bottom margin typing keeps
    // the caret over (when the page follows the caret), so that the next key does not scroll again.
    constexpr int room = 8;
    const QRect caret = contentField_->cursorRect();
    const int top = contentField_->viewport()->mapTo(page_, caret.topLeft()).y();
    const int bottom = top + caret.height();
    const int viewHeight = scroll_->viewport()->height();
    const double bottomRoom = std::max<double>(room, typingBottomRoom(config_, viewHeight));
    QScrollBar* bar = scroll_->verticalScrollBar();
    int offset = bar->value();
    if (bottom > offset + viewHeight - bottomRoom)
        offset = int(std::ceil(bottom - viewHeight + bottomRoom));
    if (top < offset + room)
        offset = top - room;
    // While a long text is laid out the page's height is an estimate from what is laid out so far,
    // and may end above the caret that the key led to.
    caretBeyondPage_ = bottom > bar->maximum() + viewHeight;
    bar->setValue(std::clamp(offset, 0, bar->maximum()));
}

void EditorBodyWidget::keepCaretShown() {
    // Typing never leaves the caret below the page: a line that starts under its bottom edge is
    // shown at once, over the bottom margin the caret check keeps it above. The check that
    // follows then has nothing to move: a scroll to the edge and a glide over the margin after it
    // would move the page twice for one line. A line that comes to rest within the margin is
    // brought over it by the check, animated.
    // Asked after every key.
    caretBeyondPage_ = false;
    const int bottom = caretLineOnPage().bottom;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int viewHeight = scroll_->viewport()->height();
    if (bottom <= bar->value() + viewHeight)
        return;
    // The field grew by the new line into the visible bottom space: that strip is painted first,
    // because the window moves what it shows by a scroll only while none of it waits to be
    // painted, and would otherwise paint the whole page again.
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window(), &paintNow);
    showLineOverMargin(bottom);
}

void EditorBodyWidget::requestContentFocus() {
    if (contentField_)
        contentField_->setFocus(Qt::OtherFocusReason);
}

std::optional<QRectF> EditorBodyWidget::contentRangeRect(int start, int end) {
    if (!contentField_ || !logic_)
        return std::nullopt;
    const int length = int(logic_->contentController()->text().size());
    if (start < 0 || end > length || end < start)
        return std::nullopt;
    return contentField_->linesRectAt(contentField_->toDocument(start), contentField_->toDocument(end));
}

double EditorBodyWidget::scrollOffset() const {
    return scroll_ ? scroll_->verticalScrollBar()->value() : 0;
}

double EditorBodyWidget::maxScrollOffset() const {
    return scroll_ ? scroll_->verticalScrollBar()->maximum() : 0;
}

void EditorBodyWidget::scrollTo(double offset, int animationMs) {
    if (!scroll_)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int target = int(std::clamp(offset, 0.0, double(bar->maximum())));
    // The caret check asks after every key. A scroll on its way there goes on: started again
    // from where the page stands, it would set off slowly at each key and, while the author types,
    // never arrive (a last pixel never at all).
    QPropertyAnimation* running = runningScroll(bar);
    if (running ? running->endValue().toInt() == target : target == bar->value())
        return;
    if (animationMs <= 0) {
        if (running)
            running->stop();
        bar->setValue(target);
        return;
    }
    // A new scroll stops the one under way itself.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

EditorSensitiveWidget::EditorSensitiveWidget(const QString& tag, EditorSensitiveLogic* sensitive,
                                             EditorBodyTabLogic* pane, EditorConfigLogic* config,
                                             QWidget* parent)
    : QWidget(parent)
    , tag_(tag)
    , sensitive_(sensitive)
    , pane_(pane)
    , config_(config) {
    setCursor(Qt::PointingHandCursor);
    QFont f = pixelFont(font(), 9, QFont::Medium);
    setFont(f);
    if (sensitive) {
        sensitive->tag = tag_;
        connect(sensitive, &BaseLogic::changed, this, &EditorSensitiveWidget::refresh);
    }
}

int EditorSensitiveWidget::count() const {
    auto* config = config_;
    auto* pane = pane_.data();
    if (!config || !config->isSensitiveHighlight() || !pane)
        return 0;
    return int(pane->titleController()->sensitiveAnnotations().size() +
               pane->contentController()->sensitiveAnnotations().size());
}

void EditorSensitiveWidget::refresh() {
    const int now = count();
    if (now == shown_)
        return;
    shown_ = now;
    update();
}

QString EditorSensitiveWidget::text() const {
    return QStringLiteral("敏感词: %1个").arg(count());
}

QSize EditorSensitiveWidget::sizeHint() const {
    const int n = count();
    if (n == 0)
        return {0, 0};
    if (n != sizedCount_) {
        sizedCount_ = n;
        const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
        sized_ = {t.width() + 10, t.height() + 8};
    }
    return sized_;
}

void EditorSensitiveWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        sizedCount_ = -1;
    QWidget::changeEvent(event);
}

void EditorSensitiveWidget::paintEvent(QPaintEvent*) {
    const int n = count();
    if (n == 0)
        return;
    const bool dark = ThemeUtil::isDarkMode();
    QColor box = ThemeUtil::titleColor();
    box.setAlphaF(0.85f);
    const BadgeLook look{n, box.rgba(), dark, size(), devicePixelRatioF(), font()};
    if (look != drawnFor_) {
        drawnFor_ = look;
        drawn_ = QPixmap(size() * look.ratio);
        drawn_.setDevicePixelRatio(look.ratio);
        drawn_.fill(Qt::transparent);
        QPainter on(&drawn_);
        on.setRenderHint(QPainter::Antialiasing);
        on.setFont(font());
        on.setPen(Qt::NoPen);
        on.setBrush(box);
        on.drawRoundedRect(rect(), 5, 5);
        on.setPen(dark ? QColor::fromRgba(0xFF292C33) : QColor(Qt::white));
        on.drawText(rect(), Qt::AlignCenter, text());
    }
    QPainter p(this);
    p.drawPixmap(0, 0, drawn_);
}

void EditorSensitiveWidget::mousePressEvent(QMouseEvent* event) {
    // Taken here: the page under the badge would focus the text.
    event->accept();
}

void EditorSensitiveWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (sensitive_)
        sensitive_->scrollToFirstSensitive();
}
