#pragma once

class QThreadPool;

// The one thread pictures from outside are decoded on, the image host's and local files alike:
// one at a time, so a page of huge pictures queues up instead of holding all their buffers at once.
class ImageDecodeWorker {
public:
    ImageDecodeWorker() = delete;
    static QThreadPool* pool();
};
