#include "platform/services/system.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lk {

bool open_in_system_browser(std::string_view address, std::string* error)
{
    std::string url(address);
    // Only web addresses: anything else could make the opener run a local file.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        if (error)
            *error = "not a web address";
        return false;
    }
    char prog[] = "xdg-open";
    char* argv[] = {prog, url.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        if (error)
            *error = std::strerror(rc);
        return false;
    }
    // Reap the opener in the background: the caller never waits for the outcome.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace lk
