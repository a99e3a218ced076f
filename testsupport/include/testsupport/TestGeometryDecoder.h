#pragma once

#include <string>

// A geometry decoder for tests, so that rules can insert and query geometry files without the
// codecs plug-in. Files with the extension ".tgeo" hold lines of text:
//   g NAME       starts a mesh named NAME (a file without "g" has one mesh named "mesh")
//   m NAME       the material of the current mesh: a default material whose "name" is NAME
//   v X Y Z      a vertex of the current mesh
//   f I J K ...  a face of the current mesh over its vertices, counted from 0
// Empty lines and lines starting with "#" are skipped. Anything else, or an index past the
// mesh's vertices, throws std::runtime_error "test geometry line N: ..." from decode. The
// geometry's URI is the key's URI in the resolve map, else the key itself.
namespace testsupport {

inline const wchar_t* const TEST_GEOMETRY_DECODER_ID = L"com.vorn.mox.test.TestGeometryDecoder";

// Adds the decoder's factory to the started library's extension manager, which owns it.
void registerTestGeometryDecoder();

} // namespace testsupport
