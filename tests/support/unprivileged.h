#pragma once
// Runs a check in a child process that has no superuser rights, so that file permissions
// hold for it as they do for a user: the tests run as root in CI, and root reads and writes
// any file. The child drops to the unprivileged user "nobody" (65534) when it runs as root.
// The check must not need the parent's threads or windows; its result comes back as the
// child's exit status.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kordal::test {

// The check's result in the child; false when the child could not start or drop its rights.
inline bool AsUnprivilegedUser(const std::function<bool()>& check) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kordal::test
