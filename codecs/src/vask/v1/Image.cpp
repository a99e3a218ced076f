/*
 * Holds the type and dimensions that image classes share and answers questions about them; it owns
 * no pixels, and a new image is 0 x 0 until a derived class sets its size.
 */
#include "vask/CntZImage.h"

Image::Image() : type_(Last_Type_), width_(0), height_(0) {}

Image::Image(const Image& other) = default;

Image& Image::operator=(const Image& other) = default;

Image::~Image() = default;

// Compares type and dimensions only; TImage adds the pixel comparison on top of this.
bool Image::operator==(const Image& other) const {
    return type_ == other.type_ && width_ == other.width_ && height_ == other.height_;
}

bool Image::operator!=(const Image& other) const {
    return !operator==(other);
}

Image::Type Image::getType() const {
    return type_;
}

int Image::getWidth() const {
    return width_;
}

int Image::getHeight() const {
    return height_;
}

// One factor is widened before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int
// holds.
std::int64_t Image::getSize() const {
    return static_cast<std::int64_t>(width_) * height_;
}

bool Image::isInside(int row, int col) const {
    return row >= 0 && row < height_ && col >= 0 && col < width_;
}

bool Image::isByteImage() const {
    return type_ == BYTE;
}

bool Image::isRGBImage() const {
    return type_ == RGB;
}

bool Image::isShortImage() const {
    return type_ == SHORT;
}

bool Image::isLongImage() const {
    return type_ == LONG;
}

bool Image::isFloatImage() const {
    return type_ == FLOAT;
}

bool Image::isDoubleImage() const {
    return type_ == DOUBLE;
}

bool Image::isComplexImage() const {
    return type_ == COMPLEX;
}

bool Image::isPoint3fImage() const {
    return type_ == POINT3F;
}

bool Image::isCntZImage() const {
    return type_ == CNT_Z;
}

bool Image::isCntZXYImage() const {
    return type_ == CNT_ZXY;
}
