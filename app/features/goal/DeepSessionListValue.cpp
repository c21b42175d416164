#include "features/goal/DeepSessionListValue.h"

namespace pelto::goal {

DeepSessionListValue::DeepSessionListValue(
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> list, QObject *parent)
    : QObject(parent)
    , m_list(std::move(list)) {
    connect(m_list.get(), &db::LiveQuery::updated, this, [this] { recompute(); });
    connect(m_list.get(), &db::LiveQuery::errorOccurred, this, [this](const QString &message) {
        m_status = di::AsyncStatus::Error;
        m_error = message;
        emit changed();
    });
}

DeepSessionListValue::~DeepSessionListValue() = default;

void DeepSessionListValue::publishData() {
    m_status = di::AsyncStatus::Data;
    m_error.clear();
    emit changed();
}

} // namespace pelto::goal
