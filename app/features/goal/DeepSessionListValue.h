#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/LiveList.h"
#include "core/di/AsyncStatus.h"

#include <QObject>

#include <memory>
#include <vector>

namespace pelto::goal {

// A value derived from a live list of deep-work sessions that it owns: loading until the first
// delivery, rebuilt by recompute() at every delivery, and in error (with the message) when the
// list reports one. UI thread.
class DeepSessionListValue : public QObject {
    Q_OBJECT
public:
    ~DeepSessionListValue() override;

    di::AsyncStatus status() const { return m_status; }
    QString error() const { return m_error; }

signals:
    void changed();

protected:
    DeepSessionListValue(std::unique_ptr<db::LiveList<db::DeepSessionRecord>> list,
                         QObject *parent);

    // Rebuilds the value from rows() and then calls publishData().
    virtual void recompute() = 0;
    void publishData();

    const std::vector<db::DeepSessionRecord> &rows() const { return m_list->rows(); }
    bool delivered() const { return m_list->deliveries() > 0; }

private:
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> m_list;
    di::AsyncStatus m_status = di::AsyncStatus::Loading;
    QString m_error;
};

} // namespace pelto::goal
