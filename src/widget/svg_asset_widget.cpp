/*
 * Turns an SVG asset into a one-colour picture and shows it centred in a widget. Painting goes
 * through the static render(), which looks in a shared picture cache and parses the SVG only on a
 * miss. A second shared table remembers each asset's natural size for sizeHint(). One mutex guards
 * both tables and is held just for a lookup or an insert, so parsing and drawing happen outside
 * it.
 */
#include "widget/svg_asset_widget.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString resolve(const QString& path) {
    // "assets/svgs/sync.svg" becomes ":/assets/svgs/sync.svg", a Qt resource path; a path that
    // starts with ':' or '/' is used as it stands.
    if (path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1Char('/')))
        return path;
    return QStringLiteral(":/") + path;
}
} // namespace

SvgAssetWidget::SvgAssetWidget(const QString& assetPath, qreal size, ColorSource color, QWidget* parent)
    : QWidget(parent)
    , path_(assetPath)
    , size_(size)
    , color_(std::move(color)) {
    // Clicks and hovering pass through to the widget underneath, so an icon laid on a button does
    // not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(meaning(assetPath));
}

QString SvgAssetWidget::meaning(const QString& assetPath) {
    static const QHash<QString, QString> meanings = {
        {QStringLiteral("close"), QStringLiteral("关闭")},
        {QStringLiteral("clear"), QStringLiteral("清除")},
        {QStringLiteral("more"), QStringLiteral("更多")},
        {QStringLiteral("warning"), QStringLiteral("说明")},
        {QStringLiteral("question_mark"), QStringLiteral("帮助")},
        {QStringLiteral("arrow_left"), QStringLiteral("返回")},
        {QStringLiteral("add_circle_stroke"), QStringLiteral("新建")},
        {QStringLiteral("add_circle_fill"), QStringLiteral("新建")},
        {QStringLiteral("eye_open"), QStringLiteral("隐藏密码")},
        {QStringLiteral("eye_close"), QStringLiteral("显示密码")},
        {QStringLiteral("trash_stroke"), QStringLiteral("删除")},
        {QStringLiteral("edit"), QStringLiteral("编辑")},
        {QStringLiteral("magnifier_plus"), QStringLiteral("放大")},
        {QStringLiteral("magnifier_minus"), QStringLiteral("缩小")},
        {QStringLiteral("settings_stroke"), QStringLiteral("设置")},
    };
    // "assets/svgs/arrow_left.svg" is cut to "arrow_left.svg" and then, at the first dot, to
    // "arrow_left". A name that is not in the table gives an empty string.
    const QString stem = assetPath.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    return meanings.value(stem);
}

SvgAssetWidget::SvgAssetWidget(const QString& assetPath, qreal size, const QColor& color, QWidget* parent)
    : SvgAssetWidget(assetPath, size, ColorSource([color] { return color; }), parent) {}

QRectF SvgAssetWidget::iconRect(const QSizeF& box, const QSizeF& svgSize, qreal width) {
    // isEmpty() holds when either side is zero or less, so the division below has a positive
    // width.
    if (svgSize.isEmpty() || width <= 0)
        return {};
    // An icon of 24 x 12 drawn 20 wide is 10 high, and in a 40 x 40 box it starts at (10, 15).
    const qreal height = width * svgSize.height() / svgSize.width();
    return {(box.width() - width) / 2, (box.height() - height) / 2, width, height};
}

namespace {
// Icons are drawn again on every paint of every button: the parsed and rendered picture is kept
// per path, width, colour and pixel ratio, so a repaint is one image copy. Bounded by bytes.
struct RenderKey {
    QString path;
    qreal width;
    QRgb color;
    qreal dpr;
    bool operator==(const RenderKey&) const = default;
};
// Must hash no field that operator== ignores, or equal keys could land in different places.
size_t qHash(const RenderKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.path, k.width, k.color, k.dpr);
}
QMutex cacheLock;
QCache<RenderKey, QImage>& renderCache() {
    // The limit is 4 MiB because render() gives each picture's size in bytes as its cost.
    static QCache<RenderKey, QImage> cache(4 * 1024 * 1024);
    return cache;
}
QHash<QString, QSizeF>& defaultSizes() {
    static QHash<QString, QSizeF> sizes;
    return sizes;
}

QImage renderUncached(const QString& assetPath, qreal width, const QColor& color, qreal dpr) {
    QSvgRenderer renderer(resolve(assetPath));
    if (!renderer.isValid() || width <= 0)
        return {};
    const QSizeF svgSize = renderer.defaultSize();
    const QRectF target =
        SvgAssetWidget::iconRect(QSizeF(width, width * svgSize.height() / svgSize.width()), svgSize, width);
    // A square icon 18 wide at ratio 1.5 gets 27 x 27 pixels; a very flat one still gets one row.
    const QSize pixels = (target.size() * dpr).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the rectangles below are in logical units and not in
    // pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), target.size()));
    // Source-in: the colour everywhere the icon drew, at the icon's own alpha.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), target.size()), color);
    return image;
}
} // namespace

QImage SvgAssetWidget::render(const QString& assetPath, qreal width, const QColor& color, qreal dpr) {
    // No icon (a text-only button): nothing to read, and nothing to complain about in the log.
    if (assetPath.isEmpty())
        return {};
    const RenderKey key{assetPath, width, color.rgba(), dpr};
    {
        QMutexLocker locked(&cacheLock);
        // Copied while the lock is held, since an insert from another thread may evict and delete
        // the kept image. The copy shares its pixels.
        if (const QImage* kept = renderCache().object(key))
            return *kept;
    }
    // Two threads that miss the same key both draw it, and the later insert replaces the earlier
    // one.
    const QImage image = renderUncached(assetPath, width, color, dpr);
    if (!image.isNull()) {
        QMutexLocker locked(&cacheLock);
        // The cache owns this heap copy and may delete it at once if it costs more than the whole
        // limit; the caller's own image is not affected.
        renderCache().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    }
    return image;
}

QSize SvgAssetWidget::sizeHint() const {
    if (path_.isEmpty())
        return QSizeF(size_, size_).toSize();
    QSizeF svg;
    {
        QMutexLocker locked(&cacheLock);
        svg = defaultSizes().value(path_);
    }
    if (svg.isEmpty()) {
        QSvgRenderer renderer(resolve(path_));
        // An unreadable asset is remembered as 1 x 1, which gives a square hint and stops the next
        // call from trying to read it again.
        svg = renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(1, 1);
        QMutexLocker locked(&cacheLock);
        defaultSizes().insert(path_, svg);
    }
    return QSizeF(size_, size_ * svg.height() / svg.width()).toSize();
}

void SvgAssetWidget::paintEvent(QPaintEvent*) {
    // An empty colour source draws the icon black.
    const QImage icon = render(path_, size_, color_ ? color_() : QColor(Qt::black), devicePixelRatioF());
    if (icon.isNull())
        return;
    // Back from pixels to logical units: 27 pixels at ratio 1.5 centre as 18.
    const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
    QPainter p(this);
    p.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), icon);
}
