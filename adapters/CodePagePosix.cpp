// Code pages on Linux: the C library's iconv, which knows Windows' code pages by the names
// "CP<number>".

#include "CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "FieldText.h"

namespace brisvale::adapters {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::string utf8OfCodePage(std::string_view bytes, unsigned codePage)
{
    const std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    // iconv_open answers (iconv_t)-1 for a code page it does not know.
    if (reinterpret_cast<std::intptr_t>(converter) == -1)
        return {};
    std::string out;
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; it only reads
    std::size_t left = bytes.size();
    char buffer[256];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A byte the code page does not define, or a sequence cut off at the end: one replacement
        // character for its first byte, and on after it.
        out += Replacement;
        ++in;
        --left;
    }
    iconv_close(converter);
    return out;
}

unsigned systemCodePage()
{
    return 65001;
}

std::string_view descriptionUtf8(const MIB_IFROW& row, std::string& /*storage*/)
{
    return descriptionOf(row);
}

}  // namespace brisvale::adapters
