#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

// An image from the image host by a path relative to it (covers, avatars). The placeholder shows
// until the image has arrived, and for good when it cannot be loaded; with no placeholder the
// product logo stands in. RemoteImageLoader fetches and decodes the picture off the UI thread at
// the size it is shown (the image size, else at most defaultEdge device pixels a side), within its
// bounds of bytes, time and pixels, and keeps it for reuse.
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
    // Starts over for the current path and size: from the cache at once, else loaded later.
    void restart();
    void load(quint64 generation);
    void deliver(const QImage& image);
    QSize decodeBox() const;
    void updatePlaceholder();

    QString path_;
    std::optional<qreal> width_, height_;
    Fit fit_ = Fit::cover;
    QWidget* placeholder_ = nullptr;
    QImage image_;
    QImage logo_;
    quint64 generation_ = 0;
};
