#pragma once

#include "core/database/RecordText.h"

#include <optional>
#include <utility>

namespace pelto::db {

// One member of a value set: absent (not written) or present with a value. For a nullable
// column T is itself an std::optional, so "present and NULL" differs from "absent".
template <typename T> class Value {
public:
    Value() = default;
    Value(T value)
        : m_value(std::move(value)) {}
    static Value absent() { return Value(); }

    bool present() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }

    bool operator==(const Value &other) const = default;

    // "Value(x)" or "Value.absent()".
    QString toString() const {
        return present() ? QStringLiteral("Value(") + recordText(*m_value) + QLatin1Char(')')
                         : QStringLiteral("Value.absent()");
    }

private:
    std::optional<T> m_value;
};

} // namespace pelto::db
