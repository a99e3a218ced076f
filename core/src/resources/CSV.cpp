/*
 * Reads delimited text in two passes. The first counts candidate characters per line and picks the
 * delimiter; the second cuts the text into cells with it. Both track quotes with the same two
 * flags, so a change to the quote rules belongs in both. The first pass ends a field at any
 * candidate, the second only at the chosen one.
 */
#include "resources/CSV.h"

#include "util/RuntimeErrorST.h"

namespace resources::csv {

namespace {

constexpr wchar_t QUOTE = L'"';
constexpr wchar_t LINE_FEED = L'\n';

// The candidate's index, or -1.
int candidateIndex(wchar_t c) {
    for (std::size_t i = 0; i < DELIMITER_CANDIDATES.size(); ++i) {
        // A guard for edits of the table: candidates must stay within ASCII.
        if (DELIMITER_CANDIDATES[i] >= 128)
            throw util::RuntimeErrorST("unexpected delimiter candidate!");
        if (DELIMITER_CANDIDATES[i] == c)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

wchar_t detectDelimiter(const std::wstring& text, std::size_t& rows) {
    if (text.empty()) {
        rows = 0;
        return LINE_FEED;
    }
    std::vector<LineCounts> lines;
    LineCounts current{};
    bool inQuotes = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == LINE_FEED) {
            // A line feed inside quotes belongs to the field and does not start a new row.
            if (inQuotes) {
                atFieldStart = false;
            } else {
                lines.push_back(current);
                current = LineCounts{};
                atFieldStart = true;
            }
        } else if (c == QUOTE) {
            if (!inQuotes) {
                // Only a quote at the start of a field opens quoting; in ab"c it changes nothing.
                inQuotes = atFieldStart;
            } else if (i + 1 < text.size()) {
                if (text[i + 1] == QUOTE)
                    ++i;
                else
                    inQuotes = false;
            }
            atFieldStart = false;
        } else {
            const int candidate = inQuotes ? -1 : candidateIndex(c);
            if (candidate >= 0) {
                ++current[static_cast<std::size_t>(candidate)];
                atFieldStart = true;
            } else {
                atFieldStart = false;
            }
        }
    }
    // The last line has no line feed to close it. "a\nb" gives two lines, and "a\n" also gives
    // two, the second empty.
    lines.push_back(current);
    rows = lines.size();
    return chooseDelimiter(lines);
}

wchar_t chooseDelimiter(const std::vector<LineCounts>& lines) {
    if (lines.empty())
        return LINE_FEED;
    if (lines.size() == 1) {
        std::size_t best = 0;
        // The strict comparison keeps the earlier candidate on a tie: one comma and one semicolon
        // give the comma.
        for (std::size_t i = 1; i < DELIMITER_CANDIDATES.size(); ++i)
            if (lines[0][i] > lines[0][best])
                best = i;
        return lines[0][best] == 0 ? LINE_FEED : DELIMITER_CANDIDATES[best];
    }
    // For "a b,c" and "d,e" the comma occurs once on both lines and wins; the space occurs once
    // and then not at all.
    for (std::size_t i = 0; i < DELIMITER_CANDIDATES.size(); ++i) {
        const std::size_t count = lines[0][i];
        bool qualifies = count != 0;
        for (const LineCounts& line : lines)
            qualifies = qualifies && line[i] == count;
        if (qualifies)
            return DELIMITER_CANDIDATES[i];
    }
    return LINE_FEED;
}

void splitCells(const std::wstring& text, wchar_t delimiter, std::vector<std::shared_ptr<std::wstring>>& cells) {
    if (text.empty())
        return;
    std::wstring cell;
    cell.reserve(135);
    bool inQuotes = false;
    bool atFieldStart = true;
    auto finishCell = [&] {
        // Stores a copy, so the buffer can be cleared and filled again.
        cells.push_back(std::make_shared<std::wstring>(cell));
        cell.clear();
        atFieldStart = true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == LINE_FEED) {
            if (inQuotes)
                atFieldStart = false;
            else
                finishCell();
        } else if (c == QUOTE) {
            if (!inQuotes) {
                inQuotes = atFieldStart;
            } else if (i + 1 < text.size()) {
                if (text[i + 1] == QUOTE) {
                    // The pair is consumed together, so "a""b" becomes a"b and quoting stays on.
                    cell.push_back(QUOTE);
                    ++i;
                } else {
                    inQuotes = false;
                }
            }
            atFieldStart = false;
        } else if (c == delimiter && !inQuotes) {
            finishCell();
        } else {
            cell.push_back(c);
            atFieldStart = false;
        }
    }
    // Adds the last cell even when it is empty: "a," gives "a" and "".
    cells.push_back(std::make_shared<std::wstring>(cell));
}

} // namespace resources::csv
