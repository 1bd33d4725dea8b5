#pragma once
// Where the console options' text goes. On Windows the program is a window program, which the
// system starts without a console: its text would go nowhere. There the text goes to the console
// of the program that started it (a command prompt), unless the output is already redirected to a
// file or a pipe. Elsewhere standard output and error stay as they are.

#include <cstdio>
#include <string_view>

namespace brisvale::cli {

// To be called before the first line is written.
void useStartingConsole();

// Writes UTF-8 text to the stream and flushes it; true when all of it was written. On Windows text
// for a console goes to it as UTF-16 (WriteConsoleW), so that the console's code page plays no
// part in what it shows; text for a file or a pipe, and every text elsewhere, goes as its UTF-8
// bytes. A failed write leaves errno set where the C library says why.
bool writeText(std::string_view utf8, std::FILE* stream);

}  // namespace brisvale::cli
