#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader numbers the samplers an effect's textures use and fills one slot per sampler
// only when the sampler's source names a surface parameter (or, in 1.5, it holds an image
// instance): a used sampler without one leaves its slot uninitialised, and both the decoder and the
// loader's own clean-up then follow a wild pointer. A texture naming no sampler parameter of its
// profile or of the effect itself fails the load, after the loader allocated for the effect, which
// it leaks. The first used sampler without a surface ("texture sampler '<sid>' names no surface"),
// or in a 1.5 document without an image instance ("... names no image"), or that is not a sampler
// ("... is not a sampler parameter of its effect or profile"), or nothing. Names compare as the
// parser delivers them: character references decoded, element and attribute prefixes dropped, text
// taken as is.
std::optional<std::string> findSamplerSourceProblem(const std::string& document);

} // namespace collada
