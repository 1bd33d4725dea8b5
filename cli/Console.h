#pragma once
// Where the console options' text goes. On Windows the program is a window program, which the
// system starts without a console: its text would go nowhere. There the text goes to the console
// of the program that started it (a command prompt), unless the output is already redirected to a
// file or a pipe. Elsewhere standard output and error stay as they are.

namespace brisvale::cli {

// To be called before the first line is written.
void useStartingConsole();

}  // namespace brisvale::cli
