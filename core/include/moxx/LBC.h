#pragma once

#include "mox/API.h"
#include "moxx/Content.h"

namespace moxx {

// The content of a compiled rule file, as the compiled-rule decoder produces it and the data
// backend caches it. The linked rule itself is reached through the core's implementation.
class MOX_CORE_API LBC : public Content {
public:
    LBC();
    ~LBC() override;

    // A new content object over a new, empty compiled rule, owned by the caller.
    static LBC* create();

protected:
    LBC(const LBC&) = default;
    LBC& operator=(const LBC&) = default;
};

} // namespace moxx
