// Code pages on Windows: the system's own conversion, through UTF-16.

#include "CodePage.h"

#include <climits>

#include "FieldText.h"

namespace brisvale::adapters {

std::string utf8OfCodePage(std::string_view bytes, unsigned codePage)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(bytes.size());
    // Undefined bytes become the code page's default character (U+FFFD for the multi-byte ones).
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(wide.data()),
                        units);
    return utf8Of(wide);
}

unsigned systemCodePage()
{
    return GetACP();
}

std::string_view descriptionUtf8(const MIB_IFROW& row, std::string& storage)
{
    storage = utf8OfCodePage(descriptionOf(row), CP_ACP);
    return storage;
}

}  // namespace brisvale::adapters
