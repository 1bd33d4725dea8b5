// The endpoint on prometheus-cpp's exposer, which serves over civetweb.
#include "Endpoint.h"

#include <cstring>
#include <exception>

#include <CivetServer.h>
#include <civetweb.h>
#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include "Exposition.h"

namespace brisvale::metrics {

namespace {

constexpr char LandingPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Brisvale</title></head>\n"
    "<body><h1>Brisvale</h1>\n"
    "<p>The network traffic of this machine, for Prometheus: <a "
    "href=\"/metrics\">metrics</a>.</p>\n"
    "</body></html>\n";

// The landing page, before the exposer's handlers; every other path goes on to them.
extern "C" int answerLandingPage(struct mg_connection* connection)
{
    // Returning 0 lets civetweb go on to its own handlers, where the exposer answers /metrics; a
    // nonzero return means the request is answered and is logged as that status.
    const mg_request_info* request = mg_get_request_info(connection);
    if (request == nullptr || request->local_uri == nullptr ||
        std::strcmp(request->local_uri, "/") != 0)
        return 0;
    if (std::strcmp(request->request_method, "GET") != 0 &&
        std::strcmp(request->request_method, "HEAD") != 0) {
        // Only the root path gets this answer; other methods on other paths still reach the
        // exposer.
        mg_send_http_error(connection, 405, "Only GET and HEAD are answered here.\n");
        return 405;
    }
    // HEAD gets the same Content-Length as GET (the page without its terminating null) but no
    // body.
    mg_send_http_ok(connection, "text/html; charset=utf-8", sizeof LandingPage - 1);
    if (std::strcmp(request->request_method, "GET") == 0)
        mg_write(connection, LandingPage, sizeof LandingPage - 1);
    return 200;
}

// What the exposer collects at each scrape: a copy of the board's figures.
class BoardCollectable : public prometheus::Collectable {
public:
    BoardCollectable(const Board& board, std::string version)
        : board_(board), version_(std::move(version))
    {
    }
    // Called at each scrape; the families are built from one copy of the board, not from the live
    // board.
    std::vector<prometheus::MetricFamily> Collect() const override
    {
        return familiesOf(board_.copy(), version_);
    }

private:
    // A reference, not a copy: the board must outlive the endpoint.
    const Board& board_;
    std::string version_;
};

class PrometheusEndpoint : public Endpoint {
public:
    PrometheusEndpoint(const std::string& address, const Board& board, const std::string& version)
        : collectable_(std::make_shared<BoardCollectable>(board, version))
    {
        // Set before the exposer is made, because the exposer takes the callbacks when it is made;
        // callbacks_ is declared before exposer_, so it is destroyed after it.
        callbacks_.begin_request = answerLandingPage;
        exposer_ = std::make_unique<prometheus::Exposer>(
            std::vector<std::string>{"listening_ports", address, "num_threads", "2"}, &callbacks_);
        exposer_->RegisterCollectable(collectable_);
    }
    ~PrometheusEndpoint() override
    {
        // The server's threads end with it, before the collectable goes.
        exposer_.reset();
    }
    int port() const override
    {
        const std::vector<int> ports = exposer_->GetListeningPorts();
        // 0 when the exposer reports no listening port.
        return ports.empty() ? 0 : ports.front();
    }

private:
    CivetCallbacks callbacks_{};
    std::shared_ptr<BoardCollectable> collectable_;
    std::unique_ptr<prometheus::Exposer> exposer_;
};

}  // namespace

std::unique_ptr<Endpoint> openEndpoint(const std::string& address, const Board& board,
                                       const std::string& version, std::string& why)
{
    try {
        // Any std::exception from building the exposer, as when it cannot listen, turns into a
        // null endpoint with the reason in `why`.
        return std::make_unique<PrometheusEndpoint>(address, board, version);
    } catch (const std::exception&) {
        why = "cannot serve metrics on " + address +
              ": the port is in use or the address is not one of this machine's";
    }
    return nullptr;
}

}  // namespace brisvale::metrics
