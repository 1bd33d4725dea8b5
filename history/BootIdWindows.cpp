#include <string>

#include <windows.h>

#include <objbase.h>

#include "TrafficHistory.h"

namespace brisvale::history {

namespace {

// A volatile registry key lives in memory only: the system forgets it when the user's hive is
// unloaded, at the latest when the machine shuts down or restarts. A random id kept there is
// thus the same for the whole life of one boot (of one log-on, at most), as Linux's boot_id is.
constexpr const wchar_t* ParentKey = L"Software\\Brisvale";
constexpr const wchar_t* BootKey = L"Boot";
constexpr const wchar_t* IdValue = L"Id";

std::string storedId(HKEY key)
{
    wchar_t text[64] = {};
    DWORD size = sizeof text - sizeof text[0];
    DWORD type = 0;
    if (RegQueryValueExW(key, IdValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::string id;
    for (const wchar_t* c = text; *c != 0; ++c)
        id += static_cast<char>(*c & 0x7F);
    return id;
}

std::wstring freshId()
{
    GUID guid{};
    wchar_t text[64] = {};
    if (CoCreateGuid(&guid) != S_OK || StringFromGUID2(guid, text, 64) == 0)
        return {};
    // {8A4C...} as lower-case digits and dashes, like the kernel's boot_id.
    std::wstring id;
    for (const wchar_t* c = text; *c != 0; ++c)
        if (*c != L'{' && *c != L'}')
            id += static_cast<wchar_t>(towlower(*c));
    return id;
}

}  // namespace

std::string systemBootId()
{
    HKEY parent = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ParentKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY, nullptr, &parent, nullptr) != ERROR_SUCCESS)
        return {};
    HKEY boot = nullptr;
    const LSTATUS created =
        RegCreateKeyExW(parent, BootKey, 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &boot, nullptr);
    RegCloseKey(parent);
    if (created != ERROR_SUCCESS)
        return {};
    std::string id = storedId(boot);
    if (id.empty()) {
        const std::wstring fresh = freshId();
        if (!fresh.empty())
            RegSetValueExW(boot, IdValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(fresh.c_str()),
                           static_cast<DWORD>((fresh.size() + 1) * sizeof(wchar_t)));
        // Read back: of two programs that start together, both keep the one that was stored last.
        id = storedId(boot);
    }
    RegCloseKey(boot);
    return id;
}

}  // namespace brisvale::history
