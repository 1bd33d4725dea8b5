#include "Console.h"

namespace brisvale::cli {

// A program of a POSIX system writes to the terminal it was started from already.
void useStartingConsole() {}

bool writeText(std::string_view utf8, std::FILE* stream)
{
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
           std::fflush(stream) == 0 && !std::ferror(stream);
}

}  // namespace brisvale::cli
