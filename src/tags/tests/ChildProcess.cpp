/*
 * Runs a check in a forked child, so that lowered limits and dropped rights end with it. Exit code
 * 1 means true and 0 false; others give nullopt.
 */
#include "ChildProcess.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace sonvia::testing {

std::optional<bool> RunInChild(const std::function<void()>& limit,
                               const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    limit();
    ::_exit(body() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  const int code = WEXITSTATUS(status);
  if (code > 1) return std::nullopt;
  return code == 1;
}

void LimitFileSize(long bytes) {
  // The default action would kill the child; ignored, writes past the limit fail with an error
  // instead.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
}

void DropRoot() {
  if (::geteuid() != 0) return;
  constexpr gid_t kNobodyGroup = 65534;
  constexpr uid_t kNobody = 65534;
  // The groups go first, since after setuid the process may no longer change them.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGroup) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(2);
  }
}

}  // namespace sonvia::testing
