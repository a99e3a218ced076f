#pragma once

#include "shape/TrimPlaneList.h"

#include <mutex>

// Planes made once, by whichever thread reads them first; every reader gets the same ones.
class TrimPlaneList::Source {
public:
    virtual ~Source() = default;
    const TrimPlaneList& planes();

protected:
    // Called once. The list it returns has no source of its own; the source may let go here of
    // what it made the planes from.
    virtual TrimPlaneList make() = 0;

private:
    std::once_flag once;
    TrimPlaneList made;
};
