#pragma once

namespace vorlix {

// The number of processors this process may run on (its affinity mask, as taskset
// or a container limits it), at least 1.
int CoreCount();
// Threads of a walk when none are asked for: one per core, at least four where
// there is more than one core. Listing a folder that is not cached waits for the
// disk, and more reads in flight then leave no core idle.
int WalkThreads();

} // namespace vorlix
