#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// A geometry's name. The names the runtime gives the geometry it makes are string literals and
// are held by pointer; any other name lives in one string that the geometry's copies share. So
// naming a new piece or copying a geometry allocates nothing: a component split makes a named
// geometry for every face.
class GeometryName {
public:
    GeometryName() = default;
    // A string literal (or any char array that outlives every geometry named by it).
    template <std::size_t N>
    GeometryName(const char (&literal)[N]) : text(literal, std::char_traits<char>::length(literal)) {}
    GeometryName(const std::string& name);
    GeometryName(std::string&& name);

    std::string_view view() const { return text; }
    operator std::string_view() const { return text; }
    std::string str() const { return std::string(text); }
    bool empty() const { return text.empty(); }

    friend bool operator==(const GeometryName& a, std::string_view b) { return a.text == b; }

private:
    std::string_view text;
    // Holds the text of a name that is not a literal.
    std::shared_ptr<const std::string> owner;
};

std::ostream& operator<<(std::ostream& out, const GeometryName& name);
