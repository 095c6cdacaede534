#pragma once

namespace tarkelo {

// Called once a durable write has reached the disk: a file replaced and its folder synced, the
// run journal rewritten in place and its data synced, a transaction of the production record
// committed with its own sync. It lets the crash tests end the process right
// after the Nth such write, as a power cut would: with TARKELO_CRASH_AT_DURABLE_WRITE=N in the
// environment (read once), the Nth call raises SIGKILL. Without it the call is one branch.
void DurableWriteDone();

// The durable writes done so far, counted only while TARKELO_CRASH_AT_DURABLE_WRITE is set (a
// number larger than any counts a whole run without ending it); 0 otherwise.
long DurableWritesDone();

// Called by every DurableWriteDone, on the thread that did the write, for the tests that count
// a run's disk syncs and see where they ran; none by default, null ends it. Any thread may set it.
using DurableWriteWatcher = void (*)();
void WatchDurableWrites(DurableWriteWatcher watcher);

}  // namespace tarkelo
