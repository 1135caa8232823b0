// The control-character filter on the text a PGN file may hold in its tags.
#include "platform/printable.h"
#include "support/paramname.h"

#include <gtest/gtest.h>

namespace {

// The bytes as a tag may hold them, and the exact text that PrintableText must return.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string printable;
};

// This lets gtest print a failing case by its name.
void PrintTo(const PrintableCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintableTextTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextTest, ReplacesControlsAndReadsOtherBytesAsLatin1)
{
    EXPECT_EQ(PrintableText(GetParam().text), GetParam().printable);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextTest,
    ::testing::Values(PrintableCase{"plain", "Carlsen, Magnus", "Carlsen, Magnus"},
                      PrintableCase{"terminal_escapes", "a\x1b[31mred\x1b[0m", "a?[31mred?[0m"},
                      PrintableCase{"every_c0_control", "bell\a tab\t line\r\n", "bell? tab? line??"},
                      PrintableCase{"delete", "del\x7f", "del?"},
                      PrintableCase{"utf8_kept", "M\xc3\xbcller \xe2\x99\x94 \xf0\x9f\x98\x80",
                                    "M\xc3\xbcller \xe2\x99\x94 \xf0\x9f\x98\x80"},
                      PrintableCase{"c1_control_in_utf8",
                                    "csi \xc2\x9b"
                                    "31m",
                                    "csi ?31m"},
                      PrintableCase{"bytes_outside_utf8_as_latin1", "latin-1 R\xe9ti, M\xfcller \x9b",
                                    "latin-1 R\xc3\xa9ti, M\xc3\xbcller ?"},
                      PrintableCase{"overlong_and_cut_off_sequences", "overlong \xc0\xaf, cut \xe2\x99",
                                    "overlong \xc3\x80\xc2\xaf, cut \xc3\xa2?"},
                      PrintableCase{"nul", std::string("nul\0x", 5), "nul?x"}),
    ByName());

}  // namespace
