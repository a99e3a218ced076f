#pragma once

// The raster image classes of the first limited-error raster format, exported by the codecs
// plug-in: an image of (count, value) pixels that holds one band with a per-pixel count, its
// geometric helpers and file format, and CntZImage, which writes the compressed blob.
//
// Failures are results (false, or 0 for a size), never exceptions; each one prints one line on
// standard output.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#define MOX_VASK_EXPORT __attribute__((visibility("default")))

class MOX_VASK_EXPORT Image {
public:
    enum Type : std::int32_t {
        BYTE = 0,
        RGB = 1,
        SHORT = 2,
        LONG = 3,
        FLOAT = 4,
        DOUBLE = 5,
        COMPLEX = 6,
        POINT3F = 7,
        CNT_Z = 8,
        CNT_ZXY = 9,
        Last_Type_ = 10,
    };

    virtual ~Image();
    virtual std::string getTypeString() const = 0;
    virtual std::int64_t getSizeInBytes() const = 0;

    Type getType() const;
    int getWidth() const;
    int getHeight() const;
    std::int64_t getSize() const;
    bool isInside(int row, int col) const;

    bool isByteImage() const;
    bool isRGBImage() const;
    bool isShortImage() const;
    bool isLongImage() const;
    bool isFloatImage() const;
    bool isDoubleImage() const;
    bool isComplexImage() const;
    bool isPoint3fImage() const;
    bool isCntZImage() const;
    bool isCntZXYImage() const;

protected:
    Image();
    Image(const Image& other);
    Image& operator=(const Image& other);
    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const;

    Type type_;
    int width_;
    int height_;
};

// A pixel: a count (valid when above 0) and a value.
struct CntZ {
    float cnt;
    float z;
    // Pixels order by their ratio z / cnt.
    bool operator<(const CntZ& other) const { return z / cnt < other.z / other.cnt; }
    bool operator>(const CntZ& other) const { return z / cnt > other.z / other.cnt; }
};

// Width x height pixels in row-major order in one block of the C heap; indices are row first,
// column second and are not checked unless stated.
template <class Element> class MOX_VASK_EXPORT TImage : public Image {
public:
    TImage();
    TImage(const TImage& other);
    ~TImage() override;

    std::string getTypeString() const override = 0;
    std::int64_t getSizeInBytes() const override;

    // Leaves this image unchanged when the source is empty or cannot be copied.
    virtual TImage& operator=(const TImage& other);
    virtual void clear();

    // The TImage file: type string, 4, type, height, width, then the pixels.
    virtual bool write(const std::string& path) const;
    virtual bool write(std::ofstream& out) const;
    virtual bool read(const std::string& path);
    virtual bool read(std::ifstream& in);

    // Pixels are undefined after a change of size.
    bool resize(int width, int height);
    bool crop(int row0, int numRows, int col0, int numCols, TImage& out) const;
    bool addFrame(int top, int bottom, int left, int right, const Element& value, TImage& out) const;
    void fill(const Element& value);
    void fillRow(int row, const Element& value);
    void fillCol(int col, const Element& value);
    void flipUp();

    Element getPixel(int row, int col) const { return data_[static_cast<std::size_t>(row) * width_ + col]; }
    void setPixel(int row, int col, const Element& value) {
        data_[static_cast<std::size_t>(row) * width_ + col] = value;
    }
    Element& operator()(int row, int col);
    const Element& operator()(int row, int col) const;
    Element* getData();
    const Element* getData() const;

    bool getColumn(int col, std::vector<Element>& values) const;
    bool setColumn(int col, const std::vector<Element>& values);
    bool getRange(Element& min, Element& max) const;
    bool getRangeFromValidData(Element& min, Element& max, const Element& invalid) const;

    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !operator==(other); }

protected:
    Element* data_;
};

extern template class MOX_VASK_EXPORT TImage<CntZ>;

// Writes the compressed blob: fill the pixels, computeNumBytesNeededToWrite, allocate that size
// plus numExtraBytesToAllocate(), then write into memory with the record reused.
class MOX_VASK_EXPORT CntZImage : public TImage<CntZ> {
public:
    // The sizes and tilings found by the last computeNumBytesNeededToWrite.
    struct SizeRecord {
        double maxError = 0;
        bool countsFractional = false;
        std::int32_t cntTilesVert = 0;
        std::int32_t cntTilesHori = 0;
        std::int32_t cntNumBytes = 0;
        float cntMaxValue = 0;
        std::int32_t zTilesVert = 0;
        std::int32_t zTilesHori = 0;
        std::int32_t zNumBytes = 0;
        float zMaxValue = 0;
    };

    CntZImage();
    CntZImage(const CntZImage& other);
    ~CntZImage() override;
    CntZImage& operator=(const CntZImage& other);
    std::string getTypeString() const override;

    // 0 on failure (a negative maximum error included).
    unsigned int computeNumBytesNeededToWrite(double maxError, bool zPartOnly);
    // The bit packer writes whole 32-bit words before it trims the last one.
    static unsigned int numExtraBytesToAllocate();

    using TImage<CntZ>::write;
    bool write(std::FILE* file, double maxError, bool reuseRecord, bool zPartOnly) const;
    // Writes at the cursor and advances it.
    bool write(unsigned char** cursor, double maxError, bool reuseRecord, bool zPartOnly) const;

private:
    // The blob writer and its sizing passes.
    class Writer;
    bool recordFor(const Writer& writer, double maxError, bool reuseRecord, bool zPartOnly, SizeRecord& record) const;

    SizeRecord record_;
};
