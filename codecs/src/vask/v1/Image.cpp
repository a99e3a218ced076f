#include "vask/CntZImage.h"

Image::Image() : type_(Last_Type_), width_(0), height_(0) {}

Image::Image(const Image& other) = default;

Image& Image::operator=(const Image& other) = default;

Image::~Image() = default;

bool Image::operator==(const Image& other) const {
    return type_ == other.type_ && width_ == other.width_ && height_ == other.height_;
}
