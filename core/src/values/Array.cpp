/*
 * Builds the shared arrays of the rule language and their text form for three element types. The
 * constructor replaces missing data by one shared empty vector, so the other methods can
 * dereference the data without a check. toText chooses between a one-row and a matrix layout and
 * caches the result under the mutex, while empty arrays share one fixed text and take no lock.
 */
#include "values/Array.h"

#include "util/common/StringUtils.h"
#include "values/SharedValues.h"

#include <algorithm>

namespace RX {

namespace {

// Once the text passes this many units, the rest of the elements is only counted.
constexpr std::size_t TEXT_CUT = 9999;

template <typename T> const std::shared_ptr<const std::vector<T>>& sharedEmptyData() {
    static const std::shared_ptr<const std::vector<T>> data = std::make_shared<const std::vector<T>>();
    return data;
}

const std::shared_ptr<const std::wstring>& emptyArrayText() {
    static const std::shared_ptr<const std::wstring> text = std::make_shared<const std::wstring>(L"(0)[]");
    return text;
}

void appendElement(std::wstring& out, double value) {
    util::StringUtils::formatNumber(out, value);
}
void appendElement(std::wstring& out, std::uint8_t value) {
    out += *values::boolText(value != 0);
}
void appendElement(std::wstring& out, const std::shared_ptr<const std::wstring>& value) {
    out += values::textOf(value);
}

void appendCount(std::wstring& out, std::uint64_t n) {
    out += std::to_wstring(n);
}

// The length is tested after an element is appended, so the text can exceed the cut by that
// element and the trailer. When the last element crosses it, nothing remains to be counted and no
// trailer is added.
template <typename T> std::wstring oneRowText(const std::vector<T>& data) {
    const std::size_t n = data.size();
    std::wstring out = L"(";
    appendCount(out, n);
    out += L")[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += L',';
        appendElement(out, data[i]);
        if (out.size() > TEXT_CUT && i + 1 < n) {
            out += L",...(";
            appendCount(out, n - i - 1);
            out += L" more)";
            break;
        }
    }
    out += L']';
    return out;
}

// Needs rows above 0, which toText ensures. With more rows than elements cols is 0, and the cell
// loops, with their i % cols, do not run.
template <typename T> std::wstring matrixText(const std::vector<T>& data, std::uint64_t rows) {
    const std::size_t n = data.size();
    const std::size_t cols = static_cast<std::size_t>(n / rows);
    std::vector<std::wstring> texts(static_cast<std::size_t>(rows) * cols);
    std::vector<std::size_t> widths(cols, 0);
    // Every element is formatted before any output, because a column's width is known only after
    // its last row.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        appendElement(texts[i], data[i]);
        widths[i % cols] = std::max(widths[i % cols], texts[i].size());
    }
    std::wstring out = L"(";
    appendCount(out, rows);
    out += L'x';
    appendCount(out, cols);
    out += L')';
    for (std::size_t r = 0; r < rows; ++r) {
        out += L'\n';
        for (std::size_t c = 0; c < cols; ++c) {
            const std::size_t i = r * cols + c;
            // Right-aligns the cell with three spaces between columns: width 3 and the text "7"
            // give 3 - 1 + 3 = 5 spaces.
            out.append(widths[c] - texts[i].size() + 3, L' ');
            out += texts[i];
            if (out.size() > TEXT_CUT && i + 1 < n) {
                out += L" ...(";
                appendCount(out, n - i - 1);
                out += L" more)";
                return out;
            }
        }
    }
    return out;
}

} // namespace

// rows reads the member data, which is declared before it and therefore already set; data_ may
// have been moved from by then.
template <typename T>
Array<T>::Array(DataPtr data_, std::uint64_t rows_)
    : data(data_ ? std::move(data_) : sharedEmptyData<T>()), rows(data->empty() ? 0 : rows_) {}

template <typename T> typename Array<T>::TextPtr Array<T>::toText() const {
    if (data->empty())
        return emptyArrayText();
    // Concurrent first calls wait here, so a single string is built and handed to all of them.
    std::lock_guard<std::mutex> lock(mutex);
    if (!text)
        text = std::make_shared<const std::wstring>(rows <= 1 ? oneRowText(*data) : matrixText(*data, rows));
    return text;
}

template <typename T> const std::shared_ptr<const Array<T>>& Array<T>::emptyArray() {
    static const std::shared_ptr<const Array<T>> empty = std::make_shared<const Array<T>>(sharedEmptyData<T>(), 0);
    return empty;
}

// The template bodies are visible only here, so a further element type needs a line here as well
// as the extern one in the header.
template class Array<std::uint8_t>;
template class Array<double>;
template class Array<std::shared_ptr<const std::wstring>>;

namespace {
// The empty arrays and their text exist from library load on.
struct LoadTimeArrays {
    LoadTimeArrays() {
        BoolArray::emptyArray();
        FloatArray::emptyArray();
        StringArray::emptyArray();
        emptyArrayText();
    }
} loadTimeArrays;
} // namespace

} // namespace RX
