#pragma once

#include "DecoderSupport.h"

#include "collada/ColladaDecoder.h"

#include <fstream>
#include <sstream>

namespace codecstest {

inline std::filesystem::path colladaFixture(const std::string& name) {
    return std::filesystem::path(MOX_CODECS_TEST_DATA) / "collada" / name;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Decoded decodeDAE(const std::string& text, const moxx::ResolveMap* map = nullptr,
                         const std::wstring& key = L"assets/model.dae") {
    ColladaDecoder decoder;
    return decodeWith(decoder, text, key, map);
}

// A 1.4.1 document around the given library and scene text; up axis and unit as given.
inline std::string colladaDocument(const std::string& body, const std::string& upAxis = "Y_UP",
                                   const std::string& unit = "1") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified>"
           "<unit name=\"u\" meter=\"" +
           unit + "\"/><up_axis>" + upAxis + "</up_axis></asset>\n" + body + "</COLLADA>\n";
}

// A geometry "g" with the given positions (x y z ...) and primitive elements, placed once by a
// node without transforms (the node's instance binds symbol "m" to material "mat" when given).
inline std::string meshLibrary(const std::string& positions, std::size_t count, const std::string& primitives,
                               const std::string& extraSources = "") {
    return "<library_geometries><geometry id=\"g\" name=\"G\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"" +
           std::to_string(count * 3) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(count) +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>" +
           extraSources + "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" + primitives +
           "</mesh></geometry></library_geometries>\n";
}

inline std::string singleInstanceScene(const std::string& bindMaterial = "") {
    return "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\">" +
           bindMaterial +
           "</instance_geometry></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#s\"/></scene>\n";
}

// One triangle of geometry "g" without material symbol, placed once.
inline std::string triangleScene() {
    return meshLibrary("0 0 0 1 0 0 0 1 0", 3,
                       "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                       "<p>0 1 2</p></triangles>") +
           singleInstanceScene();
}

} // namespace codecstest
