/*
 * Gives the content a new empty rule object by default, or shares ownership of one passed in.
 */
#include "resources/LBCImpl.h"

#include <utility>

namespace moxx {

LBC::LBC() = default;
LBC::~LBC() = default;

LBC* LBC::create() {
    return new LBCImpl();
}

} // namespace moxx

LBCImpl::LBCImpl() : lbc(std::make_shared<::LBC>()) {}
LBCImpl::LBCImpl(std::shared_ptr<::LBC> lbc) : lbc(std::move(lbc)) {}
LBCImpl::~LBCImpl() = default;
