#pragma once

namespace pelto::di {

// Where a future or stream value of the registry stands: not delivered yet, holding its latest
// value, or failed (its message kept beside it by the holder).
enum class AsyncStatus { Loading, Data, Error };

} // namespace pelto::di
