/*
 * Defines the constructor and destructor of Content, both defaulted.
 */
#include "moxx/Content.h"

namespace moxx {

Content::Content() = default;
Content::~Content() = default;

} // namespace moxx
