#pragma once

namespace vorlix {

// The number of processors this process may run on (its affinity mask, as taskset
// or a container limits it), at least 1.
int CoreCount();

} // namespace vorlix
