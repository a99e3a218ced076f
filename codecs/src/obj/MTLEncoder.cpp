/*
 * Turns the materials of a content list into the text of one material library and hands it to the
 * host through output callbacks. Option defaults, annotations and the values encode reads come
 * from one shared table. encode opens the file, writes colours and texture lines per material,
 * logs statistics on request, then flushes, checks delivery and closes, in that order. A map of
 * textures already named is shared by the materials of one call, so equal textures are exported
 * once and named alike. The validator adjusts the base name beforehand, with the default and
 * suffix that encode uses.
 */
#include "obj/MTLEncoder.h"

#include "common/EncoderOptions.h"
#include "common/MaterialTextureEnumerator.h"
#include "common/OptionTable.h"
#include "common/OutputCallbackStream.h"
#include "common/TextureExport.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/NamePreparator.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <map>

namespace o = common::options;

namespace {

const wchar_t* const DEFAULT_BASE_NAME = L"mox_mtl_encoder";
// Bump, diffuse, opacity and specular maps.
constexpr std::uint32_t TEXTURE_KEYS = 0x1B;

// Orders textures by value, not by address, so two objects that compare equal share one entry in
// encode's map. Both pointers are dereferenced and must not be null.
struct TextureLess {
    bool operator()(const std::shared_ptr<moxx::Texture>& a, const std::shared_ptr<moxx::Texture>& b) const {
        return *a < *b;
    }
};

// Built on the first call and shared from then on. An option that encode reads has to be declared
// here, because its default is taken from this table; validate reads the base name on its own and
// shares only DEFAULT_BASE_NAME.
const o::KeyedOptionTable& optionTable() {
    static const o::KeyedOptionTable table = [] {
        o::KeyedOptionTable declared;
        declared.text(MOX_CODECS_TERM(baseName), DEFAULT_BASE_NAME).at(1010, o::GROUP_GENERAL);
        declared.flag(MOX_CODECS_TERM(collectTextures), true).at(4020, o::GROUP_TEXTURE);
        declared.choice(MOX_CODECS_TERM(existingFiles), o::existingFilesEnumerants(), o::OVERWRITE)
            .at(7100, o::GROUP_ADVANCED);
        declared.flag(MOX_CODECS_TERM(writeLog), false).at(7005, o::GROUP_ADVANCED);
        return declared;
    }();
    return table;
}

// Text written for a path: a line break would start a statement of its own.
std::wstring lineSafe(std::wstring text) {
    // One character replaces one, so the length stays the same: "a\r\nb" becomes "a__b".
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n')
            c = L'_';
    return text;
}

// False for NaN, like every ordered comparison with it, so a NaN colour or reflectivity counts as
// not dark and makes encode write the specular values.
bool isBelow(double value, double limit) {
    return value < limit;
}

// Writes three components whatever the vector holds: missing ones become 0 and further ones are
// ignored, so {0.5} under Kd gives "Kd 0.5 0 0".
void writeColour(std::wostream& out, const wchar_t* tag, const std::vector<double>& colour) {
    out << tag;
    for (std::size_t i = 0; i < 3; ++i)
        out << L' ' << (i < colour.size() ? colour[i] : 0.0);
    out << L'\n';
}

} // namespace

MTLEncoder::MTLEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<MTLEncoder>(id, options, callbacks) {}

MTLEncoder::~MTLEncoder() = default;

void MTLEncoder::buildDefaultOptions(mox::AttributeMapBuilder& b) {
    optionTable().options().setDefaults(b);
}

void MTLEncoder::annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    optionTable().options().annotate(a);
}

void MTLEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& content) {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    const mox::AttributeMap* options = getOptions();
    const o::OptionEntries& declared = optionTable().options();
    const std::wstring baseName = declared.readText(options, o::baseNameKey());
    const bool collectTextures = declared.readFlag(options, o::collectTexturesKey());
    const bool skipExisting = declared.readChoice(options, o::existingFilesKey()) == o::SKIP;
    const bool writeLog = declared.readFlag(options, o::writeLogKey());
    const std::wstring fileName = baseName + L".mtl";

    mox::Status status = mox::STATUS_OK;
    const std::uint64_t handle = callbacks->open(
        getID().c_str(), mox::CT_MATERIAL, fileName.c_str(), mox::SimpleOutputCallbacks::SE_UTF8,
        skipExisting ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS,
        &status);
    // Tested before the general status check because an existing file that must be kept is no
    // failure: encode returns normally, with no texture exported and no statistics logged.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
        moxx::LogWarning("Encoder '%s' : must not override, skipping write operation of '%s'.") % getID() % fileName;
        return;
    }
    if (status != mox::STATUS_OK) {
        moxx::LogError("Encoder '%s' : failed to create file/block '%s'.") % getID() % fileName;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }

    // Closed on every path; a failure before the regular close closes without checking.
    bool closed = false;
    // Sets the flag before it calls close, so a close that fails or throws is not repeated by the
    // catch block below.
    auto closeHandle = [&]() -> mox::Status {
        closed = true;
        return callbacks->close(handle, nullptr, 0);
    };
    try {
        common::OutputCallbackStream out(callbacks, handle);
        std::map<std::shared_ptr<moxx::Texture>, std::wstring, TextureLess> written;
        moxx::DefaultNamePreparator textureNames(L"_", L"_");
        const auto textureNamespace = textureNames.newNamespace();
        std::vector<std::wstring> names;
        std::vector<std::vector<std::wstring>> textureTable; // row k: per material, its k-th texture line

        for (std::size_t m = 0; m < content.size(); ++m) {
            const auto material = std::dynamic_pointer_cast<moxx::Material>(content[m]);
            if (!material)
                continue;
            bool specularTexture = false;
            for (const auto& texture : material->specularMap())
                specularTexture = specularTexture || (texture && texture->isValid());
            const std::vector<double>& specular = material->specularColor();
            // Starts true, so an empty specular colour counts as dark; a single component at or
            // above the limit makes it false for good.
            bool darkSpecular = true;
            for (const double c : specular)
                darkSpecular = darkSpecular && isBelow(c, static_cast<double>(1e-6f));
            // One of three is enough: a valid specular texture, a bright component or a
            // reflectivity at or above the limit. Colour {0, 0.2, 0} gives illum 4 with the real
            // Ks and Ns; {0, 0, 0} with reflectivity 0 and no texture gives illum 3 and zeros.
            const bool hasSpecular =
                specularTexture || !darkSpecular || !isBelow(material->reflectivity(), static_cast<double>(1e-6f));

            out << L"newmtl " << material->name() << L'\n';
            out << L"illum " << (hasSpecular ? 4 : 3) << L'\n';
            writeColour(out, L"Ka", material->ambientColor());
            writeColour(out, L"Kd", material->diffuseColor());
            if (hasSpecular) {
                writeColour(out, L"Ks", specular);
                out << L"Ns " << material->shininess() << L'\n';
            } else {
                out << L"Ks 0 0 0\nNs 0\n";
            }
            out << L"d " << material->opacity() << L'\n';
            out << L"Tf 1.0 1.0 1.0\nNi 1.0\n";

            std::size_t line = 0;
            common::MaterialTextureEnumerator textures(&material, nullptr, TEXTURE_KEYS);
            while (textures.next()) {
                // A map may hold several textures, but a library line names one, so those after
                // the first are passed over.
                if (textures.position() != 0)
                    continue;
                const std::shared_ptr<moxx::Texture>& texture = textures.current();
                std::wstring name;
                const auto known = written.find(texture);
                if (known != written.end()) {
                    name = known->second;
                } else {
                    // A path can stand in for an export only if there is a file behind it: a
                    // texture without a URI, or with another scheme, is exported even when
                    // collectTextures is false.
                    if (!collectTextures && texture->getURI() &&
                        texture->getURI()->getScheme() == moxx::URI::SCHEME_FILE)
                        name = lineSafe(texture->getURI()->getPath());
                    else
                        name = lineSafe(common::exportTexture(texture, *callbacks, textureNames, textureNamespace,
                                                              baseName, skipExisting ? 1 : 0, nullptr));
                    written.emplace(texture, name);
                }
                // The index is the bit position in TEXTURE_KEYS. 0x1B has bits 0, 1, 3 and 4 set,
                // so default stands for 4, the specular map; a further bit in the mask needs its
                // own case, or its textures come out as map_Ks.
                switch (textures.keyIndex()) {
                case 0: out << L"bump -bm " << material->bumpValue() << L' ' << name << L'\n'; break;
                case 1: out << L"map_Kd " << name << L'\n'; break;
                case 3: out << L"map_d " << name << L'\n'; break;
                default: out << L"map_Ks " << name << L'\n'; break;
                }
                if (writeLog) {
                    // line restarts at 0 per material and grows by one, so at most one row is
                    // lacking here. A new row has a slot for each content entry, blank until that
                    // entry has a k-th texture.
                    if (textureTable.size() <= line)
                        textureTable.emplace_back(content.size());
                    textureTable[line][m] = name;
                }
                ++line;
            }
            out << L'\n';
            names.push_back(material->name());
        }

        if (writeLog) {
            moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> stats(mox::AttributeMapBuilder::create());
            // The pointers are collected only now that names is complete: growing it could move
            // the strings and leave them dangling.
            std::vector<const wchar_t*> pointers;
            for (const auto& name : names)
                pointers.push_back(name.c_str());
            stats->setStringArray(L"Name", pointers.data(), pointers.size());
            stats->setInt(L"Total Materials", static_cast<std::int32_t>(names.size()));
            for (std::size_t k = 0; k < textureTable.size(); ++k) {
                pointers.clear();
                for (const auto& name : textureTable[k])
                    pointers.push_back(name.c_str());
                stats->setStringArray((L"Texture_" + std::to_wstring(k)).c_str(), pointers.data(), pointers.size());
            }
            moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> map(stats->createAttributeMap());
            callbacks->logStats(handle, nullptr, 0, mox::CT_MATERIAL, map.get());
        }

        // delivered is asked after the flush so that its answer covers text that was still
        // buffered. The statistics went out earlier, while the handle was open.
        out.flush();
        if (!out.delivered()) {
            // The result of this close is dropped, since the failed write is the error to report.
            closeHandle();
            moxx::LogError("Encoder '%s' : failed to write file/block '%s'.") % getID() % fileName;
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
        if (closeHandle() != mox::STATUS_OK) {
            moxx::LogError("Encoder '%s' : failed to close file/block '%s'.") % getID() % fileName;
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
    } catch (...) {
        if (!closed)
            callbacks->close(handle, nullptr, 0);
        throw;
    }
}

MTLOptionsValidator::MTLOptionsValidator()
    : namePreparator(std::make_unique<moxx::DefaultNamePreparator>(L"_", L"_")) {}

MTLOptionsValidator::~MTLOptionsValidator() = default;

void MTLOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                   moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                   std::shared_ptr<moxx::OptionStates>&) {
    std::wstring baseName = common::readString(options.get(), o::baseNameKey(), DEFAULT_BASE_NAME);
    const std::wstring requested = baseName;
    // The builder is touched only when the name really changed, so an already legal name adds no
    // entry.
    if (common::legalizeKeepingSuffix(baseName, L".mtl", *namePreparator) && baseName != requested)
        builder->setString(o::baseNameKey().c_str(), baseName.c_str());
}
