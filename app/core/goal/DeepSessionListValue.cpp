#include "core/goal/DeepSessionListValue.h"

namespace pelto::goal {

DeepSessionListValue::DeepSessionListValue(
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> list, QObject *parent)
    : state::AsyncValue(parent)
    , m_list(std::move(list)) {
    connect(m_list.get(), &db::LiveQuery::updated, this, [this] { recompute(); });
    connect(m_list.get(), &db::LiveQuery::errorOccurred, this,
            [this](const QString &message) { setError(message); });
}

DeepSessionListValue::~DeepSessionListValue() = default;

void DeepSessionListValue::publishData() {
    setData();
}

} // namespace pelto::goal
