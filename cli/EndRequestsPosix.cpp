#include "EndRequests.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brisvale::cli {

namespace {

constexpr std::array EndSignals{SIGTERM, SIGINT, SIGHUP};

// The pair's ends: the handler writes a byte into the first, the message loop reads the second.
int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, EndSignals.size()> previous{};
std::array<bool, EndSignals.size()> taken{};

extern "C" void noteEndRequest(int)
{
    // Only async-signal-safe calls here; a full pipe already holds a request.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipeEnds[0], &byte, 1);
    errno = saved;
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    for (const int end : pipeEnds)
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    watcher_ = notifier;
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(pipeEnds[1], bytes, sizeof bytes) > 0) {
        }
        emit requested();
    });

    struct sigaction action {};
    action.sa_handler = noteEndRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < EndSignals.size(); ++i) {
        // A hang-up or interrupt ignored at the start (nohup, a shell's background job) stays
        // ignored: whoever started the program wants it to outlive the terminal.
        sigaction(EndSignals[i], nullptr, &previous[i]);
        taken[i] = EndSignals[i] == SIGTERM || previous[i].sa_handler != SIG_IGN;
        if (taken[i])
            sigaction(EndSignals[i], &action, nullptr);
    }
}

EndRequests::~EndRequests()
{
    if (watcher_ == nullptr)
        return;
    for (std::size_t i = 0; i < EndSignals.size(); ++i)
        if (std::exchange(taken[i], false))
            sigaction(EndSignals[i], &previous[i], nullptr);
    delete watcher_;
    for (int& end : pipeEnds) {
        close(end);
        end = -1;
    }
}

}  // namespace brisvale::cli
