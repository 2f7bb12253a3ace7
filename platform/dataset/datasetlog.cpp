/*
 * Keeps one process-wide log writer behind a mutex: setDatasetLog replaces it, and datasetLog
 * forwards lines to it or drops them when none is set.
 */
#include "platform/dataset/datasetlog.h"

#include <QMutex>

namespace ombrix::dataset {

namespace {
QMutex g_mutex;
DatasetLogFn &logFn()
{
    static DatasetLogFn fn;
    return fn;
}
} // namespace

void setDatasetLog(DatasetLogFn fn)
{
    QMutexLocker lock(&g_mutex);
    logFn() = std::move(fn);
}

void datasetLog(const QString &message, bool ordinary, bool forced)
{
    DatasetLogFn fn;
    {
        QMutexLocker lock(&g_mutex);
        fn = logFn();
    }
    // The writer is called outside the lock, so it may itself log or replace the writer without
    // blocking on the mutex.
    if (fn) fn(message, ordinary, forced);
}

} // namespace ombrix::dataset
