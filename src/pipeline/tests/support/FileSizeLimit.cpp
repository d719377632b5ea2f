/*
 * Saves the process's SIGXFSZ action and file size limit, replaces both, and puts them back in the
 * destructor.
 */
#include "FileSizeLimit.h"

namespace sonvia::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous_);
  ::getrlimit(RLIMIT_FSIZE, &before_);
  // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
  // without privileges.
  rlimit limit = before_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &before_);
  ::sigaction(SIGXFSZ, &previous_, nullptr);
}

}  // namespace sonvia::test
