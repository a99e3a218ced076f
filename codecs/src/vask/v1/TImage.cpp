/*
 * Owns the pixel array of an image, stored row by row without gaps, and provides copying,
 * cropping, framing, filling, range queries and a plain uncompressed file format. resize is the
 * central step: assignment, crop, addFrame and read go through it, and it keeps width_, height_
 * and data_ in agreement, with an empty image having a null array and zero dimensions. The array
 * comes from malloc and is released with free, and pixels are moved with memcpy, so elements must
 * be trivially copyable. Element access does no range check.
 */
#include "vask/CntZImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// read refuses a larger edge, whereas addFrame only warns about it.
constexpr int MAX_FILE_EDGE = 20000;
constexpr std::int32_t FILE_FORMAT_MARK = 4;

// Every message is one flushed line, so that a host capturing standard output sees it at once.
void printLine(const std::string& text) {
    std::cout << text << std::endl;
}

} // namespace

template <class Element> TImage<Element>::TImage() : data_(nullptr) {}

// The image must be empty, with a null pointer, before the assignment, because resize looks at the
// dimensions and frees the old array.
template <class Element> TImage<Element>::TImage(const TImage& other) : Image(), data_(nullptr) {
    operator=(other);
}

template <class Element> TImage<Element>::~TImage() {
    std::free(data_);
}

template <class Element> std::int64_t TImage<Element>::getSizeInBytes() const {
    return static_cast<std::int64_t>(sizeof(Element)) * width_ * height_ + 32;
}

// resize runs first so that the array fits before the copy; if it fails, neither pixels nor type
// are taken over. The base assignment comes last and brings the type along.
template <class Element> TImage<Element>& TImage<Element>::operator=(const TImage& other) {
    if (this == &other || !resize(other.width_, other.height_))
        return *this;
    std::memcpy(data_, other.data_, static_cast<std::size_t>(width_) * height_ * sizeof(Element));
    Image::operator=(other);
    return *this;
}

template <class Element> void TImage<Element>::clear() {
    std::free(data_);
    data_ = nullptr;
    width_ = 0;
    height_ = 0;
}

// Pixels are not initialised in a new array and are kept as they were when the size does not
// change. A refused size below 1 leaves the image alone, while a failed allocation leaves it
// empty.
template <class Element> bool TImage<Element>::resize(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    if (width == width_ && height == height_ && data_ != nullptr)
        return true;
    std::free(data_);
    data_ = nullptr;
    // The dimensions are cleared along with the array, so a failure below does not leave a size
    // that claims pixels.
    width_ = 0;
    height_ = 0;
    // The byte count of the largest sizes exceeds 64 bits: an overflow fails like the allocation.
    std::size_t bytes = 0;
    // The order matters: malloc runs only if neither product overflowed, and data_ is still null
    // if one did.
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &bytes) ||
        __builtin_mul_overflow(bytes, sizeof(Element), &bytes) ||
        (data_ = static_cast<Element*>(std::malloc(bytes))) == nullptr) {
        printLine("TImage::resize(...) failed");
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// Cuts the requested window down to the image and fails if nothing is left. With row0 = -2,
// numRows = 5 and a height of 10, rows 0 to 2 are copied. out must be another image, as resizing
// it would free the source pixels.
template <class Element> bool TImage<Element>::crop(int row0, int numRows, int col0, int numCols, TImage& out) const {
    if (&out == this || numRows <= 0 || numCols <= 0)
        return false;
    const std::int64_t r0 = std::max(row0, 0), c0 = std::max(col0, 0);
    // The sum is taken in 64 bits, since row0 + numRows may exceed the int range.
    const std::int64_t r1 = std::min<std::int64_t>(height_, static_cast<std::int64_t>(row0) + numRows);
    const std::int64_t c1 = std::min<std::int64_t>(width_, static_cast<std::int64_t>(col0) + numCols);
    if (r1 <= r0 || c1 <= c0 || !out.resize(static_cast<int>(c1 - c0), static_cast<int>(r1 - r0)))
        return false;
    for (std::int64_t r = r0; r < r1; ++r)
        std::memcpy(out.data_ + (r - r0) * (c1 - c0), data_ + r * width_ + c0,
                    static_cast<std::size_t>(c1 - c0) * sizeof(Element));
    return true;
}

// Puts a border of value around a copy of the image; negative border sizes count as 0. An
// oversized result only prints a warning and goes on, unless a dimension no longer fits an int or
// the allocation fails.
template <class Element>
bool TImage<Element>::addFrame(int top, int bottom, int left, int right, const Element& value, TImage& out) const {
    if (&out == this)
        return false;
    top = std::max(top, 0);
    bottom = std::max(bottom, 0);
    left = std::max(left, 0);
    right = std::max(right, 0);
    const std::int64_t newWidth = static_cast<std::int64_t>(width_) + left + right;
    const std::int64_t newHeight = static_cast<std::int64_t>(height_) + top + bottom;
    if (newWidth > MAX_FILE_EDGE || newHeight > MAX_FILE_EDGE) {
        std::cout << "Warning in TImage< Element >::addFrame(...): new image dimensions are larger than "
                  << MAX_FILE_EDGE << ": width = " << newWidth << ", height = " << newHeight << std::endl;
    }
    if (newWidth > INT32_MAX || newHeight > INT32_MAX ||
        !out.resize(static_cast<int>(newWidth), static_cast<int>(newHeight)))
        return false;
    // The whole result is filled first and the image laid over it. With width 4, left and right 1
    // and top 2, the new width is 6 and source row 0 starts at element 2 * 6 + 1 = 13.
    out.fill(value);
    for (int r = 0; r < height_; ++r)
        std::memcpy(out.data_ + (static_cast<std::size_t>(r) + top) * newWidth + left,
                    data_ + static_cast<std::size_t>(r) * width_, static_cast<std::size_t>(width_) * sizeof(Element));
    return true;
}

template <class Element> void TImage<Element>::fill(const Element& value) {
    std::fill(data_, data_ + static_cast<std::size_t>(width_) * height_, value);
}

// A row outside the image is ignored without a message, and fillCol treats its column the same
// way.
template <class Element> void TImage<Element>::fillRow(int row, const Element& value) {
    if (row < 0 || row >= height_)
        return;
    std::fill(data_ + static_cast<std::size_t>(row) * width_, data_ + static_cast<std::size_t>(row + 1) * width_,
              value);
}

template <class Element> void TImage<Element>::fillCol(int col, const Element& value) {
    if (col < 0 || col >= width_)
        return;
    for (int r = 0; r < height_; ++r)
        data_[static_cast<std::size_t>(r) * width_ + col] = value;
}

// Swaps rows from the outside inwards: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays. An
// empty image starts with bottom = -1 and does nothing.
template <class Element> void TImage<Element>::flipUp() {
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(data_ + static_cast<std::size_t>(top) * width_,
                         data_ + static_cast<std::size_t>(top + 1) * width_,
                         data_ + static_cast<std::size_t>(bottom) * width_);
}

// The caller must keep row and col inside the image; isInside can check them.
template <class Element> Element& TImage<Element>::operator()(int row, int col) {
    return data_[static_cast<std::size_t>(row) * width_ + col];
}

template <class Element> const Element& TImage<Element>::operator()(int row, int col) const {
    return data_[static_cast<std::size_t>(row) * width_ + col];
}

// The pointer stays owned by the image and is invalid after clear or after a resize to another
// size.
template <class Element> Element* TImage<Element>::getData() {
    return data_;
}

template <class Element> const Element* TImage<Element>::getData() const {
    return data_;
}

// The vector is resized to one entry per row. col is not checked and must lie inside the image.
template <class Element> bool TImage<Element>::getColumn(int col, std::vector<Element>& values) const {
    values.assign(static_cast<std::size_t>(height_), Element{});
    for (int r = 0; r < height_; ++r)
        values[static_cast<std::size_t>(r)] = data_[static_cast<std::size_t>(r) * width_ + col];
    return true;
}

// values must hold at least height_ entries; further ones are ignored.
template <class Element> bool TImage<Element>::setColumn(int col, const std::vector<Element>& values) {
    for (int r = 0; r < height_; ++r)
        data_[static_cast<std::size_t>(r) * width_ + col] = values[static_cast<std::size_t>(r)];
    return true;
}

template <class Element> bool TImage<Element>::getRange(Element& min, Element& max) const {
    if (data_ == nullptr || getSize() == 0)
        return false;
    // Starting from a real pixel avoids the need for extreme values of Element; an empty image has
    // returned before this.
    min = max = data_[0];
    const std::size_t n = static_cast<std::size_t>(getSize());
    for (std::size_t k = 1; k < n; ++k) {
        if (data_[k] < min)
            min = data_[k];
        if (data_[k] > max)
            max = data_[k];
    }
    return true;
}

// Skips pixels that match invalid in both cnt and z; one matching field is not enough. The first
// pixel left over restarts both extremes.
template <class Element>
bool TImage<Element>::getRangeFromValidData(Element& min, Element& max, const Element& invalid) const {
    if (data_ == nullptr || getSize() == 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(getSize());
    // If every pixel is skipped, both results keep this first pixel and the call still returns
    // true.
    min = max = data_[0];
    bool started = false;
    for (std::size_t k = 0; k < n; ++k) {
        const Element& p = data_[k];
        if (p.cnt == invalid.cnt && p.z == invalid.z)
            continue;
        if (!started) {
            min = max = p;
            started = true;
            continue;
        }
        if (p < min)
            min = p;
        if (p > max)
            max = p;
    }
    return true;
}

// The cast turns away other image classes before any pixels are read, and the base comparison
// ensures equal sizes, so one index serves both arrays. Fields are compared as numbers, so a NaN
// makes two images unequal.
template <class Element> bool TImage<Element>::operator==(const Image& other) const {
    const auto* image = dynamic_cast<const TImage*>(&other);
    if (image == nullptr || !Image::operator==(other))
        return false;
    const std::size_t n = static_cast<std::size_t>(getSize());
    for (std::size_t k = 0; k < n; ++k)
        if (data_[k].cnt != image->data_[k].cnt || data_[k].z != image->data_[k].z)
            return false;
    return true;
}

template <class Element> bool TImage<Element>::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        printLine("TImage::write( ... ): cannot open file \"" + path + "\"");
        return false;
    }
    return write(out);
}

// Writes the type string, four 32-bit fields and then the pixels just as they lie in memory, so
// byte order and element layout are those of the host.
template <class Element> bool TImage<Element>::write(std::ofstream& out) const {
    if (!out.good())
        return false;
    const std::string typeString = getTypeString();
    // Height comes before width; read relies on this order.
    const std::int32_t fields[4] = {FILE_FORMAT_MARK, static_cast<std::int32_t>(type_), height_, width_};
    out.write(typeString.data(), static_cast<std::streamsize>(typeString.size()));
    out.write(reinterpret_cast<const char*>(fields), sizeof(fields));
    if (out.bad() || out.fail())
        return false;
    out.write(reinterpret_cast<const char*>(data_),
              static_cast<std::streamsize>(static_cast<std::size_t>(getSize()) * sizeof(Element)));
    return !(out.bad() || out.fail());
}

template <class Element> bool TImage<Element>::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        printLine("TImage::read( ... ): cannot open file \"" + path + "\"");
        return false;
    }
    return read(in);
}

// Checks the type string, the fields and the remaining length before touching the image, so a file
// refused by those checks leaves the old pixels in place. Once resize has run, a failed pixel read
// leaves the new size with incomplete contents.
template <class Element> bool TImage<Element>::read(std::ifstream& in) {
    if (!in.good())
        return false;
    const std::string own = getTypeString();
    std::string found(own.size(), '\0');
    in.read(found.data(), static_cast<std::streamsize>(found.size()));
    // Cut to the characters that were really read, so a short file fails the comparison and the
    // message shows only what was found.
    found.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (found != own) {
        printLine("TImage::read( ... ): image is of type " + found + ", not of type " + own);
        return false;
    }
    std::int32_t fields[4] = {};
    in.read(reinterpret_cast<char*>(fields), sizeof(fields));
    if (!in.good())
        return false;
    const std::int32_t type = fields[1], height = fields[2], width = fields[3];
    if (type != type_) {
        printLine("TImage::read( ... ): image type mismatch");
        return false;
    }
    if (width > MAX_FILE_EDGE || height > MAX_FILE_EDGE) {
        printLine("TImage::read( ... ): image too large, width or height > 20,000");
        return false;
    }
    if (width < 1 || height < 1)
        return false;
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(Element);
    // A file shorter than its pixels fails the read anyway; refusing it first keeps a forged size
    // from allocating gigabytes.
    const std::streampos here = in.tellg();
    // A stream that cannot tell its position skips the length check and relies on the result of
    // the final read.
    if (here != std::streampos(-1)) {
        in.seekg(0, std::ios::end);
        const std::streampos end = in.tellg();
        // The position must be restored, or the pixels would be read from the end of the file.
        in.seekg(here);
        if (end != std::streampos(-1) && static_cast<std::size_t>(end - here) < pixelBytes)
            return false;
    }
    if (!resize(width, height))
        return false;
    in.read(reinterpret_cast<char*>(data_), static_cast<std::streamsize>(pixelBytes));
    return in.good();
}

// The member bodies are visible only here, so each element type in use elsewhere needs such a
// line. It compiles all members, so the type must have cnt and z and support < and >.
template class TImage<CntZ>;
