#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/LiveList.h"
#include "core/state/AsyncValue.h"

#include <memory>
#include <vector>

namespace pelto::goal {

// A value derived from a live list of deep-work sessions that it owns: loading until the first
// delivery, rebuilt by recompute() at every delivery, and in error (with the message) when the
// list reports one. UI thread.
class DeepSessionListValue : public pelto::state::AsyncValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
public:
    ~DeepSessionListValue() override;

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
};

} // namespace pelto::goal
