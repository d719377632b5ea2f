#pragma once
// Running a piece of a test in a child process, under limits the test process must not take
// on itself (a file-size limit, another user).

#include <functional>
#include <optional>

namespace sonvia::testing {

// Forks, runs limit() then body() in the child and gives body's result; std::nullopt when the
// child did not end normally.
std::optional<bool> RunInChild(const std::function<void()>& limit,
                               const std::function<bool()>& body);

// Limits for limit(): files may not grow beyond `bytes` (writes beyond fail with EFBIG, as
// SIGXFSZ is ignored); the process runs as the user "nobody" when it runs as root.
void LimitFileSize(long bytes);
void DropRoot();

}  // namespace sonvia::testing
