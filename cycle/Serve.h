#pragma once
// The program without a window (`brisvale --serve`): the poll cycle and the traffic history as
// the window runs them, and the metrics endpoint. Needs Qt Core only: no display, no X or
// Wayland, so it runs over SSH and as a service.

#include <string>

namespace brisvale::cycle {

// Listens on the address ("ADDRESS:PORT"), then runs the cycle once a second until a request
// from outside ends it (cli::EndRequests: SIGTERM, SIGINT, SIGHUP; on Windows the console's
// events and the end of the session), and writes the history's last batch. Answers the exit
// status: 0, or 1 with one line on standard error when it cannot listen there.
int serve(int& argc, char** argv, const std::string& address);

}  // namespace brisvale::cycle
