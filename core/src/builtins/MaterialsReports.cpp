// Colour and report builtins. color writes the diffuse colour (and with an alpha the opacity)
// through the cached material edits. Each report appends (name, value) to the processor's list
// of the value's type, in call order; equal names are kept side by side. The float report takes
// its value unchecked, so NaN and infinities are recorded as they are.
#include "vm/Processor.h"

#include "builtins/values/SharedValues.h"

#include <algorithm>
#include <cstdio>

namespace {

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool outsideUnit(double x) {
    return !(x >= 0.0 && x <= 1.0);
}

double clampUnit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

std::wstring sixDecimals(double x) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%f", x);
    return text;
}

} // namespace

void Processor::color(const vm::StringRef& textRef) {
    const std::wstring& text = values::textOf(textRef);
    // "#rrggbb" or "#rrggbbaa", hexadecimal digits in either case.
    int d[6] = {};
    bool valid = (text.size() == 7 || text.size() == 9) && text[0] == L'#';
    for (int i = 0; valid && i < 6; ++i)
        valid = (d[i] = hexDigit(text[1 + i])) >= 0;
    if (!valid) {
        addWarning(L"Color with invalid argument '" + text + L"', ignoring operation.");
        return;
    }
    setMaterialColor({(16 * d[0] + d[1]) / 255.0, (16 * d[2] + d[3]) / 255.0, (16 * d[4] + d[5]) / 255.0});
    if (text.size() == 9) {
        const int a = hexDigit(text[7]), b = hexDigit(text[8]);
        if (a < 0 || b < 0)
            addWarning(L"Color with invalid alpha argument '" + text + L"', ignoring alpha.");
        else
            setMaterialOpacity((16 * a + b) / 255.0);
    }
}

void Processor::color(double r, double g, double b) {
    if (outsideUnit(r) || outsideUnit(g) || outsideUnit(b))
        addWarning(L"Color with invalid arguments '" + sixDecimals(r) + L", " + sixDecimals(g) + L", " +
                   sixDecimals(b) + L"', value will be clamped to [0.0,1.0].");
    setMaterialColor({clampUnit(r), clampUnit(g), clampUnit(b)});
}

void Processor::color(double r, double g, double b, double a) {
    if (outsideUnit(r) || outsideUnit(g) || outsideUnit(b) || outsideUnit(a))
        addWarning(L"Color with invalid arguments '" + sixDecimals(r) + L", " + sixDecimals(g) + L", " +
                   sixDecimals(b) + L", " + sixDecimals(a) + L"', value will be clamped to [0.0,1.0].");
    setMaterialColor({clampUnit(r), clampUnit(g), clampUnit(b)});
    setMaterialOpacity(clampUnit(a));
}

void Processor::report(const vm::StringRef& name, bool value) {
    boolReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, const vm::StringRef& value) {
    stringReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, double value) {
    floatReports.emplace_back(name, value);
}
