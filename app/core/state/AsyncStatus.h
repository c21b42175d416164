#pragma once

namespace pelto::state {

// Where a future or stream value stands: not delivered yet, holding its latest value, or failed
// (its message kept beside it by the holder).
enum class AsyncStatus { Loading, Data, Error };

} // namespace pelto::state
