/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it with the
 * object.
 */
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mox-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) // mkdtemp creates the folder with mode 0700
        throw std::runtime_error("could not create a temporary folder");
    // mkdtemp has replaced the X characters in place, so pattern now holds the real name.
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ec);
}

} // namespace testsupport
