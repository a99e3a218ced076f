/*
 * Reads the existing-files choice through the shared enumeration reader, falling back to
 * overwriting.
 */
#include "common/ExistingFilesOption.h"

#include "common/EncoderOptions.h"

namespace common {

std::int32_t getExistingFiles(const mox::AttributeMap* options) {
    return readEnumOption(options, options::existingFilesKey(), options::existingFilesEnumerants(), options::OVERWRITE);
}

} // namespace common
