/*
 * Starts xdg-open for each address the engine is asked to open and notes the child's process id in
 * a per-engine service. A frame-end hook collects children that have exited, so they do not linger
 * as zombies.
 */
#include "app/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

extern char** environ;

namespace sd {

namespace {

// Openers still running, per engine.
struct OpenerChildren {
  explicit OpenerChildren(Engine&) {}
  std::vector<pid_t> pids;
  void reap() {
    std::erase_if(pids, [](pid_t pid) {
      int status = 0;
      // With WNOHANG, 0 means the child still runs, so its id stays listed.
      return waitpid(pid, &status, WNOHANG) != 0;  // done (or no longer ours)
    });
  }
};

}  // namespace

void installDesktopOpener(Engine& engine) {
  auto& children = engine.service<OpenerChildren>();
  engine.setUrlOpener([&children](const std::string& url) {
    std::string prog = "xdg-open";
    std::vector<char*> argv{prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why strerror gets r, not errno.
    const int r = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ);
    if (r != 0) {
      logError("cannot start xdg-open for " + url + ": " + std::strerror(r));
      return;
    }
    children.pids.push_back(pid);
  });
  engine.addFrameEndHook([&children] {
    if (!children.pids.empty()) children.reap();
  });
}

}  // namespace sd
