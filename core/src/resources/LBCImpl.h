#pragma once

#include "moxx/LBC.h"
#include "rules/LBC.h"

#include <memory>

// The compiled-rule content: holds the linked rule that the compiled-rule decoder fills.
class LBCImpl final : public moxx::LBC {
public:
    LBCImpl();
    explicit LBCImpl(std::shared_ptr<::LBC> lbc);
    ~LBCImpl() override;

    const std::shared_ptr<::LBC>& getLBC() const { return lbc; }

private:
    std::shared_ptr<::LBC> lbc;
};
