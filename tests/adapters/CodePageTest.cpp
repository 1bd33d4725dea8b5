// Descriptions in the code pages Windows writes them in, as UTF-8, on every system: western
// Europe's 1252 and China's 936; and a 32-bit row's description as the program takes it.

#include <gtest/gtest.h>

#include <string>

#include "CodePage.h"
#include "FieldText.h"
#include "PlatformDouble.h"

namespace {

using brisvale::adapters::descriptionUtf8;
using brisvale::adapters::utf8OfCodePage;

TEST(CodePage, DescriptionsInCodePages1252And936AreUtf8)
{
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {1252, "Realtek PCIe GbE Family Controller #2", "Realtek PCIe GbE Family Controller #2"},
        {1252,
         "Intel(R) Ethernet-Verbindung \x96 M\xFC"
         "ller",
         "Intel(R) Ethernet-Verbindung \u2013 M\u00FCller"},
        {1252, "Caf\xE9 \x80", "Caf\u00E9 \u20AC"},
        {936, "\xD2\xD4\xCC\xAB\xCD\xF8", "\u4EE5\u592A\u7F51"},
        {936, "Realtek PCIe GbE \xCF\xB5\xC1\xD0\xBF\xD8\xD6\xC6\xC6\xF7",
         "Realtek PCIe GbE \u7CFB\u5217\u63A7\u5236\u5668"},
        {936, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8OfCodePage(c.bytes, c.codePage), c.utf8);
    }
}

// On Windows the row's bytes are in the system's ANSI code page; elsewhere they are UTF-8. Blanks
// at either end go.
TEST(CodePage, ARowsDescriptionIsTakenInTheSystemsCodePage)
{
    for (const char* description :
         {"  Intel(R) Ethernet \xE2\x80\x93 eth0 ", "Caf\xE9", "\xD2\xD4\xCC\xAB\xCD\xF8"}) {
        SCOPED_TRACE(description);
        MIB_IFROW row = brisvale::testing::makeIfRow(3);
        brisvale::testing::setDescription(row, description);
        std::string storage;
        const std::string text(descriptionUtf8(row, storage));
        const std::string_view bytes = brisvale::adapters::descriptionOf(row);
        if (brisvale::adapters::systemCodePage() == 65001)
            EXPECT_EQ(text, bytes);  // as they are, even where they are not valid UTF-8
        else
            EXPECT_EQ(text, utf8OfCodePage(bytes, brisvale::adapters::systemCodePage()));
    }
}

}  // namespace
