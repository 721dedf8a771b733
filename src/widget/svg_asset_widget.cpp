#include "widget/svg_asset_widget.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString resolve(const QString& path) {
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
    const QString stem = assetPath.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    return meanings.value(stem);
}

SvgAssetWidget::SvgAssetWidget(const QString& assetPath, qreal size, const QColor& color, QWidget* parent)
    : SvgAssetWidget(assetPath, size, ColorSource([color] { return color; }), parent) {}

QRectF SvgAssetWidget::iconRect(const QSizeF& box, const QSizeF& svgSize, qreal width) {
    if (svgSize.isEmpty() || width <= 0)
        return {};
    const qreal height = width * svgSize.height() / svgSize.width();
    return {(box.width() - width) / 2, (box.height() - height) / 2, width, height};
}

QImage SvgAssetWidget::render(const QString& assetPath, qreal width, const QColor& color, qreal dpr) {
    QSvgRenderer renderer(resolve(assetPath));
    if (!renderer.isValid() || width <= 0)
        return {};
    const QSizeF svgSize = renderer.defaultSize();
    const QRectF target = iconRect(QSizeF(width, width * svgSize.height() / svgSize.width()), svgSize, width);
    const QSize pixels = (target.size() * dpr).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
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

QSize SvgAssetWidget::sizeHint() const {
    QSvgRenderer renderer(resolve(path_));
    const QSizeF svg = renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(1, 1);
    return QSizeF(size_, size_ * svg.height() / svg.width()).toSize();
}

void SvgAssetWidget::paintEvent(QPaintEvent*) {
    const QImage icon = render(path_, size_, color_ ? color_() : QColor(Qt::black), devicePixelRatioF());
    if (icon.isNull())
        return;
    const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
    QPainter p(this);
    p.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), icon);
}
