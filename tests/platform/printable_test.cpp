// The control-character filter on the text a PGN file may hold in its tags.
#include "platform/printable.h"

#include <gtest/gtest.h>

TEST(PrintableTextTest, ReplacesControlsAndReadsOtherBytesAsLatin1)
{
    const struct {
        std::string text;
        std::string printable;
    } cases[] = {
        {"Carlsen, Magnus", "Carlsen, Magnus"},
        {"a\x1b[31mred\x1b[0m", "a?[31mred?[0m"},          // terminal escapes
        {"bell\a tab\t line\r\n", "bell? tab? line??"},  // every C0 control
        {"del\x7f", "del?"},
        {"M\xc3\xbcller \xe2\x99\x94 \xf0\x9f\x98\x80", "M\xc3\xbcller \xe2\x99\x94 \xf0\x9f\x98\x80"},  // UTF-8 kept
        {"csi \xc2\x9b" "31m", "csi ?31m"},               // C1 control spelt in UTF-8
        {"latin-1 R\xe9ti, M\xfcller \x9b", "latin-1 R\xc3\xa9ti, M\xc3\xbcller ?"},  // bytes outside UTF-8
        {"overlong \xc0\xaf, cut \xe2\x99", "overlong \xc3\x80\xc2\xaf, cut \xc3\xa2?"},
        {std::string("nul\0x", 5), "nul?x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text), c.printable) << c.text;
}
