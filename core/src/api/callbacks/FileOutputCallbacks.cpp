/*
 * Writes output streams as files below a base directory. create builds the object and attaches its
 * message handler. open resolves the name, opens the file and registers a record whose address
 * becomes the handle, and the other calls look that handle up in openHandles before they touch the
 * file. The mutex covers this set and not the file work after a lookup, so callers must not close
 * a handle while another call is still using it.
 */
#include "mox/OutputCallbacks.h"

#include "api/callbacks/OutputCallbacksBase.h"
#include "api/callbacks/OutputPath.h"
#include "mox/StringBytesOutput.h"
#include "moxx/LogFormatter.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"
#include "util/common/OutputStringEncoding.h"
#include "util/common/StringUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

// File positions and seek offsets are 64-bit (fseeko/ftello), so streams may pass 2 GiB.
static_assert(sizeof(off_t) == 8);

namespace {

// Lets callers pass null when they do not want a status.
void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// The platform's description of an error number, each byte widened to a wide character.
std::wstring systemErrorText(int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer); // GNU variant: may return its own text
    std::wstring out;
    // Going through unsigned char keeps bytes above 0x7F positive: 0xC3 becomes U+00C3 instead of
    // a sign-extended value.
    for (const char* p = text; *p != '\0'; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

class FileOutputCallbacksImpl final : public OutputCallbacksBase<mox::FileOutputCallbacks>,
                                      public mox::StringBytesOutput {
public:
    // An open file; its handle is the record's address.
    struct FileHandle {
        std::FILE* file;
        // Fixed when the file is opened; writeString uses it, while write passes its bytes through
        // unchanged.
        StringEncoding encoding;
    };

    explicit FileOutputCallbacksImpl(std::wstring baseDir) : baseDir(std::move(baseDir)) {}

    // Closes the files that the user left open. Errors from these closes are not reported, so a
    // caller who needs the result must call close.
    ~FileOutputCallbacksImpl() override {
        std::lock_guard<std::mutex> lock(handlesMutex);
        for (FileHandle* record : openHandles) {
            std::fclose(record->file);
            delete record;
        }
        openHandles.clear();
    }

    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t* name, StringEncoding encoding, OpenMode mode,
                       mox::Status* status) override;

    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        FileHandle* record = find(handle);
        if (record == nullptr)
            return mox::STATUS_FILE_WRITE_FAILED;
        return writeBytes(record, bytes, size);
    }

    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override {
        FileHandle* record = find(handle);
        if (record == nullptr)
            return mox::STATUS_FILE_WRITE_FAILED;
        // Nothing to write counts as success here, but an unknown handle has already failed above.
        if (text == nullptr || !encodingGivesBytes(record->encoding))
            return mox::STATUS_OK;
        // Encoded piece by piece into the file's stream, not into a copy of the whole text first.
        constexpr std::size_t PIECE = 1 << 14;
        // Sized for the worst case, PIECE characters that each need the maximum number of bytes,
        // so a piece cannot overrun it.
        char bytes[MAX_OUTPUT_BYTES_PER_CHARACTER * PIECE];
        while (*text != L'\0') {
            // The encoder moves text forward; nothing else in the loop does. wcsnlen looks at no
            // more than 16384 characters, so a long text is not measured to its end in every
            // round.
            const std::size_t made = encodeOutputCharacters(text, wcsnlen(text, PIECE), record->encoding, bytes);
            const mox::Status status = writeBytes(record, reinterpret_cast<const std::uint8_t*>(bytes), made);
            // Pieces written before the failure stay in the file.
            if (status != mox::STATUS_OK)
                return status;
        }
        return mox::STATUS_OK;
    }

    // Reports the encoding in which writeString produces bytes for this handle. When the result is
    // false, encoding is left unchanged.
    bool stringBytesEncoding(std::uint64_t handle, StringEncoding& encoding) const override {
        const FileHandle* record = find(handle);
        if (record == nullptr || !encodingGivesBytes(record->encoding))
            return false;
        encoding = record->encoding;
        return true;
    }

    // Offsets count bytes from the real start of the file, so in a UTF-16 file position 0 lies
    // before the byte-order mark.
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        FileHandle* record = find(handle);
        if (record == nullptr)
            return mox::STATUS_FILE_SEEK_FAILED;
        int whence;
        switch (origin) {
        case SO_BEGIN: whence = SEEK_SET; break;
        case SO_CURRENT: whence = SEEK_CUR; break;
        case SO_END: whence = SEEK_END; break;
        default: return mox::STATUS_FILE_SEEK_FAILED;
        }
        return fseeko(record->file, static_cast<off_t>(offset), whence) == 0 ? mox::STATUS_OK
                                                                             : mox::STATUS_FILE_SEEK_FAILED;
    }

    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override {
        FileHandle* record = find(handle);
        // An unknown handle is turned into -1 and so shares the failure path of ftello. Since 0 is
        // also a valid position, only the status tells the two apart. Right after open, a UTF-16
        // file reports 2.
        const off_t position = record != nullptr ? ftello(record->file) : -1;
        if (position < 0) {
            setStatus(status, mox::STATUS_FILE_TELL_FAILED);
            return 0;
        }
        setStatus(status, mox::STATUS_OK);
        return static_cast<std::uint64_t>(position);
    }

    // The handle is gone afterwards whatever the file system reports.
    mox::Status close(std::uint64_t handle, const std::size_t*, std::size_t) override {
        FileHandle* record = nullptr;
        {
            std::lock_guard<std::mutex> lock(handlesMutex);
            const auto it = openHandles.find(reinterpret_cast<FileHandle*>(handle));
            if (it == openHandles.end())
                return mox::STATUS_COULD_NOT_CLOSE_FILE;
            record = *it;
            // Removed under the lock, so a second close of the same handle finds nothing. The slow
            // fclose then runs outside the lock and does not hold up other lookups.
            openHandles.erase(it);
        }
        // Flushes buffered data, so a write that seemed to succeed earlier can still fail here.
        // The stream is gone in either case, which is why the record is deleted without looking at
        // the result.
        const int closed = std::fclose(record->file);
        delete record;
        return closed == 0 ? mox::STATUS_OK : mox::STATUS_COULD_NOT_CLOSE_FILE;
    }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        try {
            std::ostringstream out;
            out << "<FileOutputCallbacks>";
            util::XMLUtils::writeStringAttribute(out, L"baseDir", baseDir.c_str());
            out << "\n</FileOutputCallbacks>";
            return util::deliverString(out.str(), buffer, capacity, status);
        } catch (...) {
            util::translateException("`anonymous-namespace'::FileOutputCallbacksImpl::toXML", status);
            return buffer;
        }
    }

private:
    // Handles are looked up, never trusted: 0, a closed handle or any other number finds nothing.
    FileHandle* find(std::uint64_t handle) const {
        std::lock_guard<std::mutex> lock(handlesMutex);
        const auto it = openHandles.find(reinterpret_cast<FileHandle*>(handle));
        return it != openHandles.end() ? *it : nullptr;
    }

    static mox::Status writeBytes(FileHandle* record, const std::uint8_t* bytes, std::size_t size) {
        // Tested before the pointer, so null with size 0 succeeds while null with a larger size
        // fails.
        if (size == 0)
            return mox::STATUS_OK;
        if (bytes == nullptr)
            return mox::STATUS_FILE_WRITE_FAILED;
        return std::fwrite(bytes, 1, size, record->file) == size ? mox::STATUS_OK : mox::STATUS_FILE_WRITE_FAILED;
    }

    std::wstring baseDir;
    // Owns its records: each one here has an open file, and close or the destructor releases both.
    std::set<FileHandle*> openHandles;
    // Mutable because find is const and still has to lock.
    mutable std::mutex handlesMutex;
};

// Ignores the encoder id and the content type. Each failure returns handle 0 with a status, and
// once fopen has succeeded, each way out other than success must close the file.
std::uint64_t FileOutputCallbacksImpl::open(const wchar_t*, mox::ContentType, const wchar_t* name,
                                            StringEncoding encoding, OpenMode mode, mox::Status* status) {
    if (name == nullptr) {
        moxx::LogError("Could not open file (nullptr ptr)");
        setStatus(status, mox::STATUS_COULD_NOT_OPEN_FILE);
        return 0;
    }
    const OutputPath target = resolveOutputPath(baseDir, name);
    if (!target.inside) {
        moxx::LogError("Could not open file '%1%': outside the output folder") % target.path;
        setStatus(status, mox::STATUS_COULD_NOT_OPEN_FILE);
        return 0;
    }
    const std::string path = util::StringUtils::toOSNarrow(target.path);

    // Mode 1 never replaces anything, also not an entry that appears after this check: the open
    // itself is exclusive.
    const bool exclusive = mode == OPENMODE_CREATE_NEW;
    struct stat entry;
    // lstat does not follow links, so even a link whose target is missing counts as an existing
    // entry.
    if (exclusive && ::lstat(path.c_str(), &entry) == 0) {
        setStatus(status, mox::STATUS_FILE_ALREADY_EXISTS);
        return 0;
    }
    // The "x" makes fopen fail if the entry exists. In every other mode "wb" empties an existing
    // file.
    std::FILE* file = std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
    if (file == nullptr) {
        // Saved at once, because the logging calls below may change errno.
        const int error = errno;
        if (exclusive && error == EEXIST) {
            setStatus(status, mox::STATUS_FILE_ALREADY_EXISTS);
            return 0;
        }
        moxx::LogError("Could not open file '%s', error = %d ('%s')") % target.path % error % systemErrorText(error);
        setStatus(status, mox::STATUS_COULD_NOT_OPEN_FILE);
        return 0;
    }

    if (encoding == SE_UTF16) {
        // U+FEFF with the low byte first, which marks the file as little-endian UTF-16.
        static const std::uint8_t BOM[2] = {0xFF, 0xFE};
        if (std::fwrite(BOM, 1, 2, file) < 2) {
            const int error = errno;
            moxx::LogError("Could not write to file '%s', error = %d ('%s')") % target.path % error %
                systemErrorText(error);
            std::fclose(file);
            setStatus(status, mox::STATUS_FILE_WRITE_FAILED);
            return 0;
        }
    }

    // If the allocation or the insert throws, the unique_ptr frees the record, the catch block
    // closes the file and the exception goes on to the caller.
    std::unique_ptr<FileHandle> record;
    try {
        record.reset(new FileHandle{file, encoding});
        std::lock_guard<std::mutex> lock(handlesMutex);
        openHandles.insert(record.get());
    } catch (...) {
        std::fclose(file);
        throw;
    }
    setStatus(status, mox::STATUS_OK);
    // From here on the set owns the record, so the pointer is released and not deleted.
    return reinterpret_cast<std::uint64_t>(record.release());
}

} // namespace

namespace mox {

// The caller owns the returned object. Exceptions do not leave this function: they become a status
// and a null result, including the one thrown for a null baseDir.
FileOutputCallbacks* FileOutputCallbacks::create(const wchar_t* baseDir, StringEncoding encoding,
                                                 const wchar_t* errorLogName, Status* status) {
    setStatus(status, STATUS_OK);
    try {
        if (baseDir == nullptr)
            throw std::invalid_argument("the base directory must not be null");
        auto output = std::make_unique<FileOutputCallbacksImpl>(baseDir);
        // If this throws, the unique_ptr destroys the output, and its destructor closes files that
        // are already open.
        output->attachHandler(encoding, errorLogName);
        return output.release();
    } catch (...) {
        util::translateException("mox::FileOutputCallbacks::create", status);
        return nullptr;
    }
}

} // namespace mox
