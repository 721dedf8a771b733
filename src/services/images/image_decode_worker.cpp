/*
 * Makes a single-thread pool on first use, owned by the application object, and makes another if
 * that one has been destroyed.
 */
#include "services/images/image_decode_worker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

QThreadPool* ImageDecodeWorker::pool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
    }
    return pool;
}
