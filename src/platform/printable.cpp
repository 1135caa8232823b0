// The control-character filter: a small UTF-8 decoder that keeps each well-formed printable sequence and
// reads any other byte as Latin-1.
#include "platform/printable.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when ill-formed.
size_t Utf8SequenceAt(const std::string& text, size_t i, unsigned& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past Unicode are not well-formed.
    if (codePoint < minimum || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

unsigned ReadCharacter(const std::string& text, size_t& i)
{
    unsigned codePoint = 0;
    const size_t length = Utf8SequenceAt(text, i, codePoint);
    if (length == 0) {
        codePoint = static_cast<unsigned char>(text[i]);  // not UTF-8: a Latin-1 byte
        ++i;
    } else {
        i += length;
    }
    return codePoint;
}

bool IsControlCharacter(unsigned codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

bool IsBidiControl(unsigned codePoint)
{
    return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string PrintableText(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const unsigned codePoint = ReadCharacter(text, i);
        if (IsControlCharacter(codePoint) || IsBidiControl(codePoint)) {
            printable += '?';
        } else if (codePoint >= 0x80 && i - start == 1) {  // a Latin-1 byte, written as UTF-8
            printable += static_cast<char>(0xC0 | (codePoint >> 6));
            printable += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            printable.append(text, start, i - start);
        }
    }
    return printable;
}
