#include <string>

#include "TrafficHistory.h"

namespace brisvale::history {

// No boot id on this system: nothing is carried over from a previous run.
std::string systemBootId()
{
    return {};
}

}  // namespace brisvale::history
