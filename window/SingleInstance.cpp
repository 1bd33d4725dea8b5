#include "SingleInstance.h"

#include <utility>

namespace brisvale::window {

// The systems' own halves (the server, the request to the first instance) are in
// SingleInstance<System>.cpp.
bool SingleInstance::claim()
{
    if (name_.isEmpty())
        return true;
    if (askFirst())
        return false;
    if (listen())
        return true;
    // Another start may have begun listening since: it is then the first.
    return !askFirst();
}

}  // namespace brisvale::window
