#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;

// An image from the image host by a path relative to it (covers, avatars). The placeholder shows
// until the image has arrived, and for good when it cannot be loaded; with no placeholder the
// product logo stands in. A picture is decoded off the UI thread at the size it is shown (the
// image size, else at most defaultEdge device pixels a side); one of more than maxPixels pixels
// is refused. Decoded pictures are kept for reuse up to cacheBytes, the least used going first.
class CachedImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { contain, cover, fill };

    explicit CachedImage(const QString& path = {}, QWidget* parent = nullptr);

    void setImageSize(std::optional<qreal> width, std::optional<qreal> height);
    void setFit(Fit fit);
    // Takes the placeholder over.
    void setPlaceholder(QWidget* placeholder);
    void setPath(const QString& path);
    QString path() const { return path_; }

    // The address of a path: the base and the path joined by one "/".
    static QUrl urlFor(const QString& path);
    // The image host; a test points it at its own server. Empty = the configured host.
    static void setBaseUrl(const QString& base);
    static QString baseUrl();
    static void clearCache();
    static void setNetworkAccessManager(QNetworkAccessManager* manager);
    // The largest image read and how long one may take to arrive (tests shorten them).
    static void setReplyLimits(qint64 maxBytes, int deadlineMs);
    // Bytes of the decoded pictures kept for reuse now.
    static qint64 cachedBytes();

    static constexpr qint64 maxPixels = 4096LL * 4096;
    static constexpr qint64 cacheBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 8LL * 1024 * 1024;
    static constexpr int defaultEdge = 1024;

    bool hasImage() const { return !image_.isNull(); }
    bool showsLogo() const;
    QImage image() const { return image_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void imageLoaded();
    void imageFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CachedImageLoads;
    // Starts over for the current path and size: from the cache at once, else loaded later.
    void restart();
    void load(quint64 generation);
    void deliver(const QImage& image);
    QSize decodeBox() const;
    QString cacheKey() const;
    void updatePlaceholder();

    QString path_;
    std::optional<qreal> width_, height_;
    Fit fit_ = Fit::cover;
    QWidget* placeholder_ = nullptr;
    QImage image_;
    QImage logo_;
    quint64 generation_ = 0;
};
