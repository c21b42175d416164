#pragma once

#include <stdexcept>
#include <string>

namespace pelto::agent {

// A failure of the event store. Its text form, used in the fatal log line, is
// database("<message>").
class AgentError : public std::runtime_error {
public:
    enum class Kind { database };

    static AgentError database(std::string message) {
        return AgentError(Kind::database, std::move(message));
    }

    Kind kind() const { return m_kind; }
    const std::string &message() const { return m_message; }

private:
    AgentError(Kind kind, std::string message)
        : std::runtime_error("database(\"" + message + "\")")
        , m_kind(kind)
        , m_message(std::move(message)) {}

    Kind m_kind;
    std::string m_message;
};

} // namespace pelto::agent
