// A build without the metrics library has no endpoint.
#include "Endpoint.h"

namespace brisvale::metrics {

std::unique_ptr<Endpoint> openEndpoint(const std::string&, const Board&, const std::string&,
                                       std::string& why)
{
    why = "this build of Brisvale cannot serve metrics";
    return nullptr;
}

}  // namespace brisvale::metrics
