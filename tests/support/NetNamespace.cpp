/*
 * Creates and removes Linux network namespaces for tests by running iproute2's ip through the
 * shell, and moves single threads into them with setns. Each NetNamespace builds its name from the
 * process id, the caller's tag and a process-wide counter. The first one constructed in a process
 * also deletes prefixed namespaces whose process no longer exists. inside() enters on a
 * short-lived thread it joins, while ThreadInNamespace moves the calling thread and later returns
 * it.
 */
#include "NetNamespace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brisvale::testing {

namespace {

constexpr const char* Prefix = "brisvale-test-";

// Namespaces left by test processes that died before their clean-up could run.
void removeAbandoned()
{
    // Each line of the listing starts with the namespace name, possibly followed by a space and
    // more text, so only the text before the first space is kept.
    std::istringstream names(shellOutput("ip netns list 2>/dev/null"));
    std::string line;
    while (std::getline(names, line)) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.rfind(Prefix, 0) != 0)
            continue;
        // The digits after the prefix are the creating process's id: for brisvale-test-4242-eth-0,
        // strtol reads 4242 and stops at the dash.
        const long pid =
            std::strtol(name.c_str() + std::char_traits<char>::length(Prefix), nullptr, 10);
        // kill with signal 0 only probes: ESRCH means no such process, so the namespace goes; a
        // live process, or one this process may not signal, keeps its namespace.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            shell("ip netns del " + name + " 2>/dev/null");
    }
}

}  // namespace

std::string namespaceObstacle()
{
    if (geteuid() != 0)
        return "network namespaces need root";
    if (shell("ip -V >/dev/null 2>&1") != 0)
        return "iproute2's ip is not installed";
    return {};
}

int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // Both a failure of system itself and a command ended by a signal come back as -1; otherwise
    // the exit code, 0 to 255.
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string shellOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    return output;
}

NetNamespace::NetNamespace(const std::string& tag)
{
    static std::atomic<int> counter{0};
    // A function-local static is initialised once and thread-safely, so the sweep runs only on the
    // first construction in the process.
    static const bool swept = (removeAbandoned(), true);
    (void)swept;
    name_ = Prefix + std::to_string(getpid()) + "-" + tag + "-" + std::to_string(counter++);
    created_ = shell("ip netns add " + name_) == 0;
}

NetNamespace::~NetNamespace()
{
    if (created_)
        shell("ip netns del " + name_);
}

bool NetNamespace::ip(const std::string& arguments) const
{
    return shell("ip -n " + name_ + " " + arguments) == 0;
}

std::string NetNamespace::ipJson(const std::string& arguments) const
{
    return shellOutput("ip -n " + name_ + " -j " + arguments);
}

bool NetNamespace::exec(const std::string& command) const
{
    return shell("ip netns exec " + name_ + " " + command) == 0;
}

bool NetNamespace::inside(const std::function<void()>& f) const
{
    bool entered = false;
    std::thread worker([&] {
        const int fd = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // Only this thread moves; the rest of the test process stays where it was.
        entered = setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        if (entered)
            f();
    });
    // Joining before returning keeps the captured f and entered valid for the worker and makes its
    // write to entered visible here.
    worker.join();
    return entered;
}

ThreadInNamespace::ThreadInNamespace(const std::string& name)
{
    // The thread's current namespace is opened before moving, so the destructor has a handle to
    // return to.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    entered_ = home_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
}

ThreadInNamespace::~ThreadInNamespace()
{
    if (entered_ && setns(home_, CLONE_NEWNET) != 0)
        std::abort();  // the rest of the test program must not run in a namespace that is gone
    if (home_ >= 0)
        close(home_);
}

void sendOverLoopback(int count, std::size_t payload)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<char> data(payload);
    for (int i = 0; i < count; ++i)
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

}  // namespace brisvale::testing
