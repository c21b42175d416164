#pragma once

#include <stdexcept>
#include <string>

namespace pelto::data {

// A failed SQLite call on the agent's event database, with SQLite's own message.
class AgentDbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pelto::data
