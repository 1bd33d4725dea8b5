#include "Console.h"

namespace brisvale::cli {

// A program of a POSIX system writes to the terminal it was started from already.
void useStartingConsole() {}

}  // namespace brisvale::cli
