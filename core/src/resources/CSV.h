#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace resources::csv {

// The delimiter candidates in order of preference: comma, semicolon, tab, space, equals sign.
// Line feed is the fallback delimiter (each line one cell).
inline constexpr std::array<wchar_t, 5> DELIMITER_CANDIDATES = {L',', L';', L'\t', L' ', L'='};
using LineCounts = std::array<std::size_t, DELIMITER_CANDIDATES.size()>;

// Counts the unquoted candidates of every line (quotes open only at the start of a field; a
// doubled quote inside quotes is a quote) and chooses the delimiter; rows becomes the number
// of lines. An empty text has no rows and the line-feed delimiter.
wchar_t detectDelimiter(const std::wstring& text, std::size_t& rows);

// One line: the most frequent candidate (the earlier one on equal counts), line feed when none
// occurs. Several lines: the first candidate that occurs equally often, and at least once, on
// every line; line feed when none does.
wchar_t chooseDelimiter(const std::vector<LineCounts>& lines);

// The cells of the text in reading order. Quotes start only at the start of a field and are not
// kept; inside them the delimiter is text, a doubled quote is one quote and line feeds are
// dropped. Text after a closing quote continues the cell. Cells are never trimmed.
void splitCells(const std::wstring& text, wchar_t delimiter, std::vector<std::shared_ptr<std::wstring>>& cells);

} // namespace resources::csv
