#pragma once

namespace sonvia::convert {

// glibc gives every thread that allocates under contention a memory pool (arena) of its own
// and keeps what was freed there: with a dozen conversions at once memory then grows with the
// number of files converted. A program that converts calls this first, before any thread.
void LimitMemoryPools();

}  // namespace sonvia::convert
