#pragma once
// The HTTP endpoint of the metrics: GET /metrics answers the board's figures in the text
// exposition format, GET / a small page that points there. It serves on threads of its own from
// the moment it is open until it is destroyed; the board must outlive it.

#include <memory>
#include <string>

#include "Figures.h"

namespace brisvale::metrics {

class Endpoint {
public:
    virtual ~Endpoint() = default;
    // The port it listens on.
    virtual int port() const = 0;
};

// Listens on the address ("ADDRESS:PORT", as listenAddressOf gives it) and serves the board's
// figures, labelled with the program's version. None, with one line saying why in `why`, when it
// cannot listen there (the port taken, an address that is not this machine's) or this build has
// no endpoint.
std::unique_ptr<Endpoint> openEndpoint(const std::string& address, const Board& board,
                                       const std::string& version, std::string& why);

}  // namespace brisvale::metrics
