#pragma once

#include "common/DecodeLimits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The record tree of an FBX file, the same for binary and ASCII files: named records with typed
// properties and child records.
namespace fbx {

struct PackedBytes;

struct Property {
    // The binary format's type codes: 'Y' int16, 'C' bool, 'I' int32, 'F' float, 'D' double,
    // 'L' int64, 'S' string, 'R' raw bytes; arrays 'f' float, 'd' double, 'l' int64, 'i' int32,
    // 'b' bool. ASCII files give 'L' (integral numbers), 'D' (other numbers), 'S' (strings and
    // bare words) and the arrays 'l' and 'd'.
    char type = 0;
    std::int64_t integer = 0;           // Y C I L
    double number = 0.0;                // F D
    std::string text;                   // S R, bytes as written
    std::vector<double> numbers;        // f d
    std::vector<std::int64_t> integers; // l i b
    // The binary writer's stream of a long array, when it was made ahead of the document.
    std::shared_ptr<const PackedBytes> packed;

    bool isArray() const { return type == 'f' || type == 'd' || type == 'l' || type == 'i' || type == 'b'; }
    bool isInteger() const { return type == 'Y' || type == 'C' || type == 'I' || type == 'L'; }
    bool isNumber() const { return type == 'F' || type == 'D'; }
    bool isText() const { return type == 'S' || type == 'R'; }
    // Integers and numbers alike; 0 for other types.
    double asDouble() const;
    std::int64_t asInteger() const;

    bool operator==(const Property& other) const = default;
};

struct Record {
    std::string name;
    std::vector<Property> properties;
    std::vector<Record> children;

    // The first child of that name, or null.
    const Record* child(std::string_view childName) const;

    bool operator==(const Record& other) const = default;
};

struct Document {
    bool binary = false;
    // The binary header's version; for ASCII files FBXHeaderExtension's FBXVersion, else 0.
    std::uint32_t version = 0;
    std::vector<Record> records;

    const Record* find(std::string_view name) const;
};

// Deepest nesting of records (and of ASCII braces) either reader accepts.
constexpr std::size_t MAX_RECORD_DEPTH = 64;

// Reads a whole file, binary 7.x or ASCII, into its record tree. False with the reason when the
// file is no FBX file or breaks the format: binary reasons read "FBX: <what> at offset <n>",
// ASCII ones name the line.
bool readDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason);

// The bytes the decoded arrays of a binary file may hold, each and all together.
struct ArrayCaps {
    std::uint64_t perArray = common::MAX_FBX_ARRAY_BYTES;
    std::uint64_t perFile = common::MAX_FBX_DOCUMENT_ARRAY_BYTES;
};

// The two formats on their own; readDocument tells them apart.
bool readBinaryDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason,
                        const ArrayCaps& caps = {});
bool readAsciiDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason);
// Whether the data starts with the binary format's magic text.
bool hasBinaryMagic(const std::uint8_t* data, std::size_t size);

} // namespace fbx
