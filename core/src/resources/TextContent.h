#pragma once

#include "moxx/CTString.h"
#include "moxx/Table.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace resources {

class CTStringImpl final : public moxx::CTString {
public:
    explicit CTStringImpl(std::shared_ptr<std::wstring> text) : text(std::move(text)) {}
    std::shared_ptr<std::wstring> getString() const override { return text; }

private:
    std::shared_ptr<std::wstring> text;
};

class TableImpl final : public moxx::Table {
public:
    using Cells = std::vector<std::shared_ptr<std::wstring>>;

    TableImpl(std::size_t rows, std::size_t columns, std::shared_ptr<Cells> cells)
        : rows(rows), columns(columns), cells(std::move(cells)) {}

    std::size_t getNumCols() const override { return columns; }
    std::size_t getNumRows() const override { return rows; }
    std::size_t getNumCells() const override { return cells->size(); }
    std::shared_ptr<Cells> getStrings() const override { return cells; }
    std::shared_ptr<std::vector<double>> getNumbers() const override;

private:
    std::size_t rows;
    std::size_t columns;
    std::shared_ptr<Cells> cells;
    mutable std::mutex numbersMutex;
    mutable std::shared_ptr<std::vector<double>> numbers;
};

// The one empty text of the process, shared.
std::shared_ptr<std::wstring> makeSharedEmptyString();

} // namespace resources
