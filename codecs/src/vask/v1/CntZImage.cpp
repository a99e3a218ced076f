/*
 * Turns an image into a compressed blob, in memory or in a file. Both writes take the same steps:
 * check the output and the pixels, write the fixed header, obtain a SizeRecord, write the count
 * part unless only z is wanted, and last the z part. computeNumBytesNeededToWrite leaves its
 * result in record_, which a later write with the same maximum error can reuse instead of
 * searching the tilings again. The nested Writer does the encoding.
 */
#include "vask/CntZImage.h"

#include "vask/v1/CntZImageWriter.h"

#include <iostream>
#include <memory>

namespace {

constexpr const char* WRITE_PREFIX = "Error in CntZImage::write(...): ";

void fail(const char* reason) {
    std::cout << WRITE_PREFIX << reason << std::endl;
}

bool hasOutputAndPixels(bool output, const CntZImage& image) {
    if (!output)
        fail("output stream not ok");
    else if (image.getSize() == 0)
        fail("no data to write");
    return output && image.getSize() != 0;
}

} // namespace

CntZImage::CntZImage() {
    type_ = CNT_Z;
}

// The sizes travel with the pixels, so a copy can reuse them in write just as its source could.
CntZImage::CntZImage(const CntZImage& other) : TImage<CntZ>(other), record_(other.record_) {}

CntZImage::~CntZImage() = default;

CntZImage& CntZImage::operator=(const CntZImage& other) {
    TImage<CntZ>::operator=(other);
    record_ = other.record_;
    return *this;
}

std::string CntZImage::getTypeString() const {
    return "CntZImage ";
}

// BitStuffer::write may touch up to 3 bytes past its block, so a buffer needs this much beyond the
// computed size.
unsigned int CntZImage::numExtraBytesToAllocate() {
    return 3;
}

// Returns 0 on failure, which no real size can equal, as the header alone takes 34 bytes.
unsigned int CntZImage::computeNumBytesNeededToWrite(double maxError, bool zPartOnly) {
    std::uint32_t total = 0;
    return Writer(*this).computeSize(maxError, zPartOnly, record_, total) ? total : 0;
}

// The member record when it was made for this maximum error and may be reused, else a fresh one.
bool CntZImage::recordFor(const Writer& writer, double maxError, bool reuseRecord, bool zPartOnly,
                          SizeRecord& record) const {
    record = record_;
    std::uint32_t total = 0;
    return (reuseRecord && maxError == record_.maxError) || writer.computeSize(maxError, zPartOnly, record, total);
}

bool CntZImage::write(unsigned char** cursor, double maxError, bool reuseRecord, bool zPartOnly) const {
    if (!hasOutputAndPixels(cursor != nullptr && *cursor != nullptr, *this))
        return false;
    const Writer writer(*this);
    // The header goes out before any sizing, so a later failure leaves the cursor already moved 34
    // bytes on.
    writer.writeHeader(*cursor, maxError);
    *cursor += Writer::HEADER_BYTES;
    SizeRecord record;
    if (!recordFor(writer, maxError, reuseRecord, zPartOnly, record))
        return false;
    if (!zPartOnly && !writer.writePart(false, record, maxError, cursor))
        return false;
    return writer.writePart(true, record, maxError, cursor);
}

bool CntZImage::write(std::FILE* file, double maxError, bool reuseRecord, bool zPartOnly) const {
    if (!hasOutputAndPixels(file != nullptr, *this))
        return false;
    const Writer writer(*this);
    unsigned char header[Writer::HEADER_BYTES];
    writer.writeHeader(header, maxError);
    if (std::fwrite(header, 1, sizeof(header), file) != sizeof(header) || std::ferror(file)) {
        fail("write header failed");
        return false;
    }
    SizeRecord record;
    if (!recordFor(writer, maxError, reuseRecord, zPartOnly, record))
        return false;
    for (const bool zPart : {false, true}) {
        if (!zPart && zPartOnly)
            continue;
        const std::size_t n = static_cast<std::size_t>(zPart ? record.zNumBytes : record.cntNumBytes);
        // For n = 10 this allocates 16 + 10 + 3 = 29 bytes, of which only the 26 that the cursor
        // passes over reach the file.
        const std::size_t size = Writer::PART_FIELD_BYTES + n + numExtraBytesToAllocate();
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
        if (!buffer) {
            fail("allocate buffer failed");
            return false;
        }
        unsigned char* at = buffer.get();
        if (!writer.writePart(zPart, record, maxError, &at))
            return false;
        const auto bytes = static_cast<std::size_t>(at - buffer.get());
        if (std::fwrite(buffer.get(), 1, bytes, file) != bytes || std::ferror(file)) {
            fail("write out buffer failed");
            return false;
        }
    }
    return true;
}
