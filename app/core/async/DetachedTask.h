#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

namespace pelto::async {

// Starts `task` without anyone awaiting it. A dropped task would swallow its failure, so a
// failure is logged as `context` + ": " + the error instead. UI thread.
void startDetached(QCoro::Task<void> task, QString context);

// The message of a caught failure, for log lines: what() of a std::exception, else
// "unknown error".
QString errorText(const std::exception_ptr &error);

} // namespace pelto::async
