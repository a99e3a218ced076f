/*
 * Reads a material library from a text stream and appends one material per "newmtl" to the
 * results. decode takes the stream word by word, looks each word up in the keyword table and lets
 * the statement read its own arguments into the newest builder. Texture statements take the rest
 * of the line as a file name and resolve it through the cache; a texture that can't be resolved
 * becomes a warning, while a malformed texture line throws out of decode. Materials are made only
 * after the whole stream is read, because the colour of a mapped material depends on statements
 * that may come in either order.
 */
#include "obj/MTLDecoder.h"

#include "common/CNumbers.h"
#include "moxx/DataBackend.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "obj/TextReading.h"
#include "util/common/StringUtils.h"

#include <list>
#include <stdexcept>

namespace {

// The blanks trimmed from both ends of a file name. Blanks inside a name are kept, so "old
// wood.jpg" stays one name.
bool isFileNameSpace(char c) {
    return c == '\n' || c == '\r' || c == '\t' || c == ' ';
}

// The texture's scale or bump value: from start to before the next blank, read as std::stod
// reads; end receives the position of that blank.
void checkOptionValue(const std::string& line, std::size_t start, std::size_t& end, const char* missing) {
    // Only a space ends the value. A value that runs to the end of the line throws the missing
    // message, as no file name can follow it.
    end = start < line.size() ? line.find(' ', start) : std::string::npos;
    if (end == std::string::npos)
        throw std::runtime_error(missing);
    // The number itself is not kept; what the caller uses is end.
    common::cnumbers::parseDoublePrefix(std::string_view(line).substr(start, end - start));
}

// Sets colourKey to white when the map holds a valid texture and every colour component is
// below 0.001.
void completeMapColor(moxx::MaterialBuilder& builder, const std::wstring& mapKey, const std::wstring& colourKey) {
    // A snapshot of the builder as it stands, used to look at the textures and colour set so far.
    const std::shared_ptr<moxx::Material> material = builder.createShared();
    bool valid = false;
    // One valid texture is enough. Items may be null, so the pointer is tested before isValid.
    for (const auto& texture : material->getTextureArray(mapKey))
        valid = valid || (texture && texture->isValid());
    if (!valid)
        return;
    const std::vector<double>& colour = material->getFloatArray(colourKey);
    // An empty colour passes this loop and is set to white too. With a valid map, 0 0 0 becomes 1
    // 1 1, while 0 0 0.5 is left alone. Written as a negated comparison, the test also leaves a
    // colour holding NaN unchanged.
    for (const double c : colour)
        if (!(c < 0.001))
            return;
    builder.setFloatArray(colourKey, {1.0, 1.0, 1.0});
}

} // namespace

MTLDecoder::MTLDecoder() {
    initKeywords();
}

MTLDecoder::~MTLDecoder() = default;

// A word that is not in this table, such as "illum", is handled as NONE by decode.
void MTLDecoder::initKeywords() {
    keywords = {{"", NONE},
                {"newmtl", NEW_MATERIAL},
                {"Kd", DIFFUSE},
                {"Ka", AMBIENT},
                {"Ks", SPECULAR},
                {"Ns", SHININESS},
                {"Tr", TRANSPARENCY},
                {"d", DISSOLVE},
                {"map_Kd", DIFFUSE_MAP},
                {"map_Ka", AMBIENT_MAP},
                {"map_Ks", SPECULAR_MAP},
                {"bump", BUMP},
                {"map_d", OPACITY_MAP}};
}

// Takes the rest of the statement's line, trims it, steps over a leading scale or bump option that
// fits the flavour and returns what is left as the name. Throws when fewer than two characters
// remain after trimming or an option lacks its value.
std::wstring MTLDecoder::readFileName(std::istream& stream, Flavour flavour) {
    const std::string line = objtext::readPhysicalLine(stream);
    std::size_t first = 0;
    while (first < line.size() && isFileNameSpace(line[first]))
        ++first;
    std::size_t last = line.size();
    while (last > first && isFileNameSpace(line[last - 1]))
        --last;
    if (first >= line.size() || first + 1 >= last)
        throw std::runtime_error("parsing error: expected filename");
    // From here on last is inclusive; up to this line it was one past the end.
    --last; // the last non-blank character
    std::size_t nameStart = first;
    // For the line " -s 2 3 wood.jpg" first is 1, u starts at 4 and ends at 5, v starts at 6 and
    // ends at 7, and the name starts at 8.
    if (flavour == GENERAL_TEXTURE && line[first] == '-' && first + 1 < line.size() && line[first + 1] == 's') {
        std::size_t endU = 0;
        checkOptionValue(line, first + 3, endU, "MTL parsing error: expected texture scaling factor u");
        std::size_t endV = 0;
        checkOptionValue(line, endU + 1, endV, "MTL parsing error: expected texture scaling factor v");
        nameStart = endV + 1;
    } else if (flavour == BUMP_TEXTURE && line.compare(first, 3, "-bm") == 0) {
        // The value starts four characters on, past "-bm" and one blank: in "-bm 0.5 b.png" it
        // spans 4 to 6, end is 7 and the name starts at 8.
        std::size_t end = 0;
        checkOptionValue(line, first + 4, end, "MTL parsing error: expected bump scaling factor");
        nameStart = end + 1;
    }
    // The trailing blank of "-s 2 3 " ends v but is trimmed from the name, so nameStart lies
    // beyond last. The test gives an empty name there; without it the unsigned length would wrap.
    const std::string name = nameStart <= last ? line.substr(nameStart, last + 1 - nameStart) : std::string();
    return util::StringUtils::toOSWide(name);
}

// Exceptions from resolving or storing the texture end here as warnings, so one bad texture does
// not stop the decoding. The warnings name the resolved key, not the text of the statement.
void MTLDecoder::setTexture(mox::Cache* cache, moxx::MaterialBuilder& builder, const std::wstring& mtlKey,
                            const std::wstring& fileName, const moxx::ResolveMap* resolveMap,
                            const std::wstring& attributeKey, std::wstring& warnings) {
    const std::wstring textureKey = moxx::ResolveMap::anchorRelativeKey(mtlKey, fileName);
    try {
        const std::shared_ptr<moxx::Texture> texture =
            moxx::DataBackend::resolveTexture(cache, textureKey, resolveMap, &warnings);
        // The key is handed over along with the texture. Each statement sets item 0, so a repeated
        // map statement in one material addresses the same item.
        builder.setTextureArrayItem(attributeKey, 0, texture, textureKey);
    } catch (const std::exception& e) {
        warnings += L"Could not resolve texture '" + textureKey + L"' - error '" +
                    util::StringUtils::toOSWide(e.what()) + L"'.\n";
    } catch (...) {
        warnings += L"Could not resolve texture '" + textureKey + L"' - unspecified error.\n";
    }
}

// results is appended to only at the end, so a parsing error thrown on the way leaves it as it
// was. warnings is added to as the stream is read and keeps what it has gathered.
void MTLDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                        const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) {
    std::list<moxx::MaterialBuilder> builders;
    // Statements before the first "newmtl" read their arguments into this builder, which is
    // dropped.
    moxx::MaterialBuilder orphan;
    // Looked up anew at each statement, so arguments go to the material opened by the latest
    // "newmtl". Texture statements ahead of the first one are still resolved and can still add
    // warnings.
    auto current = [&]() -> moxx::MaterialBuilder& { return builders.empty() ? orphan : builders.back(); };
    auto readColour = [&](const wchar_t* colourKey) {
        // Reading stops at the first component that fails, and those after it stay 0.
        std::vector<double> colour{0.0, 0.0, 0.0};
        for (double& c : colour)
            if (!common::cnumbers::extractDouble(stream, c))
                break;
        current().setFloatArray(colourKey, colour);
    };
    auto readScalar = [&](const wchar_t* scalarKey) {
        double value = 0.0;
        common::cnumbers::extractDouble(stream, value);
        current().setFloat(scalarKey, value);
    };

    while (stream.good()) {
        const std::string word = objtext::readWord(stream);
        // An empty word, a comment or a "$" line drops everything up to the line's end.
        if (word.empty() || word[0] == '#' || word[0] == '$') {
            objtext::skipLine(stream);
            continue;
        }
        const auto found = keywords.find(word);
        const Statement statement = found == keywords.end() ? NONE : found->second;
        switch (statement) {
        case NEW_MATERIAL: {
            const std::string name = objtext::readWord(stream);
            // Each "newmtl" opens a new builder, even when the name was used before; equal names
            // are not merged.
            builders.emplace_back();
            // UTF-8, like the names of "usemtl", so our own non-ASCII names read back.
            builders.back().setString(L"name", util::StringUtils::toOSWide(name));
            break;
        }
        case DIFFUSE: readColour(L"diffuseColor"); break;
        case AMBIENT: readColour(L"ambientColor"); break;
        case SPECULAR: readColour(L"specularColor"); break;
        case SHININESS: readScalar(L"shininess"); break;
        case TRANSPARENCY:
        case DISSOLVE: readScalar(L"opacity"); break;
        case DIFFUSE_MAP:
            // The file name is read before setTexture is entered, so its parsing errors are
            // outside the try block there and leave decode.
            setTexture(cache, current(), key, readFileName(stream, GENERAL_TEXTURE), resolveMap, L"diffuseMap",
                       warnings);
            break;
        case SPECULAR_MAP:
            setTexture(cache, current(), key, readFileName(stream, GENERAL_TEXTURE), resolveMap, L"specularMap",
                       warnings);
            break;
        case OPACITY_MAP:
            setTexture(cache, current(), key, readFileName(stream, GENERAL_TEXTURE), resolveMap, L"opacityMap",
                       warnings);
            break;
        case BUMP:
            setTexture(cache, current(), key, readFileName(stream, BUMP_TEXTURE), resolveMap, L"bumpMap", warnings);
            break;
        // Only one character is taken, not the line, so the arguments of an unknown statement come
        // round as words of their own: after "illum", the "2" is looked up, not found and dropped
        // the same way.
        default: stream.get(); break; // the blank or line end after the word
        }
    }
    // Has to wait until the stream is read: "Kd" may stand before or after "map_Kd", and the
    // colour is replaced only if its final value is black.
    for (moxx::MaterialBuilder& builder : builders)
        completeMapColor(builder, L"diffuseMap", L"diffuseColor");
    for (moxx::MaterialBuilder& builder : builders)
        completeMapColor(builder, L"specularMap", L"specularColor");
    // Materials come out in the order of their "newmtl" statements. A stream without any adds
    // nothing.
    for (moxx::MaterialBuilder& builder : builders)
        results.push_back(builder.createShared());
}
