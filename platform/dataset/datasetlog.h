#pragma once
// The dataset library sits below the diagnostic log: the program hands it the log
// writer once (setDatasetLog(GravaLog-like function)); without one, lines are dropped.
#include <QString>
#include <functional>

namespace ombrix::dataset {

// (message, ordinary, forced) as the diagnostic log takes them.
using DatasetLogFn = std::function<void(const QString &, bool, bool)>;
void setDatasetLog(DatasetLogFn fn);
void datasetLog(const QString &message, bool ordinary = true, bool forced = false);

} // namespace ombrix::dataset
