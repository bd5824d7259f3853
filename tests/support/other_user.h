// Running part of a test as another, unprivileged user: the superuser passes every permission
// check, so a test of what an ordinary user may do runs that part as `nobody`.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace stripemark::testing_support {

// The exit status of a child process in which `action` ran as the user nobody, or nothing (with
// the reason in `why`) when this process cannot become another user. The child ends with
// _exit, so only `action`'s result (0 to 255) comes back.
inline std::optional<int> RunAsNobody(const std::function<int()>& action, std::string& why) {
  if (geteuid() != 0) {
    why = "only the superuser can run a part of the test as nobody";
    return std::nullopt;
  }
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* entry = getpwnam("nobody")) {
    uid = entry->pw_uid;
    gid = entry->pw_gid;
  }
  constexpr int kCannotSwitch = 254;
  const pid_t child = fork();
  if (child < 0) {
    why = "fork failed";
    return std::nullopt;
  }
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
      _exit(kCannotSwitch);
    }
    _exit(action() & 0xFF);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    why = "the child process did not exit normally";
    return std::nullopt;
  }
  if (WEXITSTATUS(status) == kCannotSwitch) {
    why = "cannot switch to the user nobody here";
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

}  // namespace stripemark::testing_support
