#include "Console.h"

// A program of a POSIX system writes to the terminal it was started from already.
void UseStartingConsole() {}
