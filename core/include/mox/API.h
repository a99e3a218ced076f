#pragma once

// Symbols of the public and extension APIs are exported from the core library; everything else
// stays hidden. Extension libraries and hosts see the same declarations as imports.
#define MOX_CORE_API __attribute__((visibility("default")))
