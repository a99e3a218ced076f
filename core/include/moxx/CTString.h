#pragma once

#include "mox/API.h"
#include "moxx/Content.h"

#include <memory>
#include <string>

namespace moxx {

// A decoded text (content type string): code points with tab and line feed as the only control
// characters. Never changes once made.
class MOX_CORE_API CTString : public Content {
public:
    ~CTString() override;
    // Shared with every holder, never copied.
    virtual std::shared_ptr<std::wstring> getString() const = 0;

protected:
    CTString();
    CTString(const CTString&) = default;
    CTString& operator=(const CTString&) = default;
};

} // namespace moxx
