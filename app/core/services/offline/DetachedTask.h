#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace pelto::offline {

// Starts `task` without anyone awaiting it. A dropped task would swallow its failure, so a
// failure is logged as `context` + ": " + the error instead. UI thread.
void startDetached(QCoro::Task<void> task, QString context);

} // namespace pelto::offline
