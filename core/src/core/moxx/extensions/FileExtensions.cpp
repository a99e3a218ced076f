#include "moxx/FileExtensions.h"

#include <memory>
#include <stdexcept>

namespace moxx {

FileExtensions::FileExtensions() = default;

FileExtensions::FileExtensions(const std::wstring& extension) {
    if (extension.empty() || extension.front() != L'.')
        throw std::invalid_argument("file extension must begin with a '.'");
    extensions.push_back(extension);
}

FileExtensions::FileExtensions(const std::vector<std::wstring>& extensions) : extensions(extensions) {}

FileExtensions::FileExtensions(const FileExtensions& other) : extensions(other.extensions) {}

FileExtensions& FileExtensions::operator=(const FileExtensions& other) {
    if (this != &other) {
        extensions = other.extensions;
        delete joined.exchange(nullptr);
    }
    return *this;
}

FileExtensions::~FileExtensions() {
    delete joined.load();
}

const std::wstring& FileExtensions::toString() const {
    if (const std::wstring* text = joined.load(std::memory_order_acquire))
        return *text;
    auto text = std::make_unique<std::wstring>();
    for (const std::wstring& extension : extensions)
        text->append(extension).append(L";");
    // Two threads may join at once: the first to install its text wins, the other drops its own.
    std::wstring* expected = nullptr;
    if (joined.compare_exchange_strong(expected, text.get(), std::memory_order_acq_rel))
        return *text.release();
    return *expected;
}

bool FileExtensions::contains(const std::wstring& extension) const {
    for (const std::wstring& e : extensions)
        if (e == extension)
            return true;
    return false;
}

const std::wstring& FileExtensions::item(std::size_t index) const {
    if (index >= extensions.size())
        throw std::range_error("extension list index is out of range");
    return extensions[index];
}

const std::vector<std::wstring>& FileExtensions::items() const {
    return extensions;
}

} // namespace moxx
