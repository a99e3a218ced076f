/*
 * Declares the encoder's options once, in a table that then supplies the defaults, the annotations
 * and the values read into Settings. Two choices, version and handling of existing files, are not
 * tied to a Settings member and are translated by hand in readSettings. The validator uses the
 * same table to bring the version into a known form before encoding.
 */
#include "vask/VaskEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "mox/AttributeMap.h"
#include "textures/TextureEncoderOptions.h"

namespace o = common::options;
namespace t = TextureEncoderOptions;

namespace vask {

// A function-local static is built on first use, so other static initialisers can call this, and
// the reference stays valid afterwards.
const std::wstring& maxErrorKey() {
    static const std::wstring key = L"textureMaxError";
    return key;
}

const std::wstring& versionKey() {
    static const std::wstring key = L"vaskVersion";
    return key;
}

const moxx::StringEnum& versionEnumerants() {
    // The ids are what readChoice returns: readSettings compares with 1 to pick V2, so renumbering
    // the rows means changing it too.
    static const moxx::StringEnum::PodItem rows[] = {{0, L"VASK_V1", L"Vask Version 1"},
                                                     {1, L"VASK_V2", L"Vask Version 2"}};
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

namespace {

using Table = common::options::OptionTable<Settings>;

Table buildTable() {
    using namespace common::options;
    Table table;
    table
        .text(Term{t::keyTextureName(), textureNameLabel(), textureNameDescription()}, DEFAULT_TEXTURE_NAME,
              &Settings::name)
        .at(15100, GROUP_TEXTURE);
    table
        .number(Term{maxErrorKey(), L"Encoding Error", L"Maximum encoding error."}, DEFAULT_MAX_ERROR,
                &Settings::maxError)
        .at(15200, GROUP_TEXTURE);
    // This option fills flipRows, with which both converters reverse the order of rows and leave
    // the columns alone.
    table
        .flag(Term{t::keyTextureFlipH(), t::labelTextureFlipH(), t::descriptionTextureFlipH()}, false,
              &Settings::flipRows)
        .at(15140, GROUP_TEXTURE);
    // The version's own type is read after the table.
    table.choice(Term{versionKey(), L"Vask Version", L"Set the version of vask to create."}, versionEnumerants(), 0)
        .at(15300, GROUP_TEXTURE);
    // Like the version, this has no member pointer, so the table's read does not store it in
    // Settings.
    table.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    return table;
}

// Built once, on the first call, and shared by all functions here.
const Table& table() {
    static const Table declared = buildTable();
    return declared;
}

} // namespace

void setDefaults(mox::AttributeMapBuilder& b) {
    table().options().setDefaults(b);
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    table().options().annotate(a);
}

Settings readSettings(const mox::AttributeMap* m) {
    Settings s;
    table().read(m, s);
    // Any id other than 1 selects the first format.
    s.version = table().options().readChoice(m, versionKey()) == 1 ? Version::V2 : Version::V1;
    s.openMode = table().options().readChoice(m, o::existingFilesKey()) == o::SKIP ? 1 : 0;
    return s;
}

} // namespace vask

VaskEncoderOptionsValidator::VaskEncoderOptionsValidator() = default;
VaskEncoderOptionsValidator::~VaskEncoderOptionsValidator() = default;

void VaskEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                           moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                           std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    // A name that is absent or not a string is not written here; only an empty string is replaced.
    if (t::hasOptionOfType(m, t::keyTextureName(), mox::Attributable::PT_STRING)) {
        const std::wstring name = common::readString(m, t::keyTextureName(), L"");
        builder->setString(t::keyTextureName().c_str(), name.empty() ? vask::DEFAULT_TEXTURE_NAME : name.c_str());
    }
    // Goes through the id and back to text, so the builder receives an enumerant's own spelling:
    // id 1 is written as "VASK_V2".
    const std::int32_t version = vask::table().options().readChoice(m, vask::versionKey());
    builder->setString(vask::versionKey().c_str(), vask::versionEnumerants().getCValueById(version));
}
