#pragma once

#include "mox/API.h"
#include "moxx/Content.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// A decoded table (content type table): its cells in reading order, row after row. The shape is
// not forced to be rectangular, so check an index row x columns + column against getNumCells.
class MOX_CORE_API Table : public Content {
public:
    ~Table() override;
    virtual std::size_t getNumCols() const = 0;
    virtual std::size_t getNumRows() const = 0;
    virtual std::size_t getNumCells() const = 0;
    virtual std::shared_ptr<std::vector<std::shared_ptr<std::wstring>>> getStrings() const = 0;
    // One number per cell (quiet NaN where a cell is no number), built on the first call and
    // shared afterwards.
    virtual std::shared_ptr<std::vector<double>> getNumbers() const = 0;

protected:
    Table();
    Table(const Table&) = default;
    Table& operator=(const Table&) = default;
};

} // namespace moxx
