#pragma once
// What every command-line text needs: text from the system made safe for a terminal, a JSON
// string, the width of a text on a terminal, and one writer that says when the text could not be
// written.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace brisvale::cli {

// Text from the system (an interface name, a description, a day read from a file) made safe to
// write to a terminal: C0 controls, DEL, C1 controls (U+0080..U+009F) and bytes that are not
// valid UTF-8 become visible escapes such as `\x1b` (one per byte), and a backslash becomes `\\`
// so that an escape cannot be forged; every other character (Chinese included) stays as it is.
std::string terminalSafe(std::string_view utf8);

// A JSON string literal; bytes that are not UTF-8 (a description is the system's bytes) become
// U+FFFD, control characters \u escapes.
std::string jsonString(const std::string& text);

// Columns of UTF-8 text on a terminal: a character of three or four bytes (CJK) takes two.
std::size_t columns(std::string_view text);

// Writes the whole text to `out` and flushes it; false, with "brisvale: cannot write <what>" and
// the system's reason on `err`, when any of it could not be written.
bool writeOut(std::string_view text, std::FILE* out, std::FILE* err, const char* what);

}  // namespace brisvale::cli
