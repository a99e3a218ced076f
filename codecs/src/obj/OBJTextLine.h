#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// One line of OBJ text built in place and handed to the stream in one write: formatting each
// number through the stream's locale machinery was most of the writer's time. Numbers come out
// as the classic locale prints them ("%.*f" for fixed notation, plain decimal for indices).
class OBJTextLine {
public:
    void clear() { text.clear(); }
    void append(const wchar_t* tag) { text += tag; }
    void append(wchar_t c) { text += c; }
    // value in fixed notation with exactly digits decimals, digits in [0, 17].
    void appendFixed(double value, int digits);
    void appendUnsigned(std::uint64_t value);
    void writeTo(std::wostream& out) const { out.write(text.data(), static_cast<std::streamsize>(text.size())); }
    const std::wstring& str() const { return text; }

private:
    std::wstring text;
};
