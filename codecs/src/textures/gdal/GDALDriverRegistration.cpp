#include "textures/gdal/GDALDriverRegistration.h"

#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "textures/gdal/GDALDecoderFactory.h"
#include "textures/gdal/GDALErrorCapture.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>

#include <cstring>
#include <mutex>

namespace textures::gdal {

namespace {

struct DriverRow {
    const char* shortName;
    void (*registerDriver)(); // null: the packaged GDAL has no such driver any more
};

// Our drivers in registration order: among drivers whose decoder identifiers coincide, the one
// registered first keeps the identifier (GIF over BIGGIF, HFA over SRP, GSAG over GSBG). Some
// drivers register under a function named after another word than their short name.
const DriverRow DRIVERS[] = {
    {"MEM", &GDALRegister_MEM},
    {"GTiff", &GDALRegister_GTiff},
    {"GXF", &GDALRegister_GXF},
    {"HFA", &GDALRegister_HFA},
    {"AAIGrid", &GDALRegister_AAIGrid},
    {"GRASSASCIIGrid", &GDALRegister_GRASSASCIIGrid},
    {"AIG", &GDALRegister_AIGrid},
    {"CEOS", &GDALRegister_CEOS},
    {"SAR_CEOS", &GDALRegister_SAR_CEOS},
    {"SDTS", &GDALRegister_SDTS},
    {"ELAS", &GDALRegister_ELAS},
    {"E00GRID", nullptr},
    {"GenBin", &GDALRegister_GenBin},
    {"PAux", &GDALRegister_PAux},
    {"ENVI", &GDALRegister_ENVI},
    {"DOQ1", &GDALRegister_DOQ1},
    {"DOQ2", &GDALRegister_DOQ2},
    {"DTED", &GDALRegister_DTED},
    {"MFF", &GDALRegister_MFF},
    {"MFF2", &GDALRegister_HKV},
    {"PNG", &GDALRegister_PNG},
    {"JPEG", &GDALRegister_JPEG},
    {"JDEM", &GDALRegister_JDEM},
    {"PNM", &GDALRegister_PNM},
    {"GIF", &GDALRegister_GIF},
    {"BIGGIF", &GDALRegister_BIGGIF},
    {"ESAT", &GDALRegister_Envisat},
    {"FujiBAS", nullptr},
    {"FIT", &GDALRegister_FIT},
    {"VRT", &GDALRegister_VRT},
    {"USGSDEM", &GDALRegister_USGSDEM},
    {"FAST", &GDALRegister_FAST},
    {"L1B", &GDALRegister_L1B},
    {"BSB", &GDALRegister_BSB},
    {"XPM", &GDALRegister_XPM},
    {"BMP", &GDALRegister_BMP},
    {"GSC", &GDALRegister_GSC},
    {"NITF", &GDALRegister_NITF},
    {"PCIDSK", &GDALRegister_PCIDSK},
    {"BT", &GDALRegister_BT},
    {"LAN", &GDALRegister_LAN},
    {"CPG", &GDALRegister_CPG},
    {"AirSAR", &GDALRegister_AirSAR},
    {"RS2", &GDALRegister_RS2},
    {"ILWIS", &GDALRegister_ILWIS},
    {"PCRaster", &GDALRegister_PCRaster},
    {"IDA", nullptr},
    {"NDF", &GDALRegister_NDF},
    {"RMF", &GDALRegister_RMF},
    {"MSGN", &GDALRegister_MSGN},
    {"RIK", &GDALRegister_RIK},
    {"Leveller", &GDALRegister_Leveller},
    {"SGI", &GDALRegister_SGI},
    {"SRTMHGT", &GDALRegister_SRTMHGT},
    {"DIPEx", &GDALRegister_DIPEx},
    {"ISIS3", &GDALRegister_ISIS3},
    {"ISIS2", &GDALRegister_ISIS2},
    {"PDS", &GDALRegister_PDS},
    {"RST", &GDALRegister_IDRISI},
    {"Terragen", &GDALRegister_Terragen},
    {"GSAG", &GDALRegister_GSAG},
    {"GSBG", &GDALRegister_GSBG},
    {"GS7BG", &GDALRegister_GS7BG},
    {"GRIB", &GDALRegister_GRIB},
    {"INGR", nullptr},
    {"ERS", &GDALRegister_ERS},
    {"JAXAPALSAR", &GDALRegister_PALSARJaxa},
    {"DIMAP", &GDALRegister_DIMAP},
    {"GFF", &GDALRegister_GFF},
    {"cosar", &GDALRegister_COSAR},
    {"TSX", &GDALRegister_TSX},
    {"ADRG", &GDALRegister_ADRG},
    {"SRP", &GDALRegister_SRP},
    {"COASP", &GDALRegister_COASP},
    {"BLX", &GDALRegister_BLX},
    {"LCP", &GDALRegister_LCP},
    {"EIR", &GDALRegister_EIR},
    {"TIL", &GDALRegister_TIL},
    {"R", &GDALRegister_R},
    {"NWT_GRD", &GDALRegister_NWT_GRD},
    {"NWT_GRC", &GDALRegister_NWT_GRC},
    {"SAGA", &GDALRegister_SAGA},
    {"KMLSUPEROVERLAY", &GDALRegister_KMLSUPEROVERLAY},
    {"GTX", &GDALRegister_GTX},
    {"LOSLAS", &GDALRegister_LOSLAS},
    {"NTv2", &GDALRegister_NTv2},
    {"XYZ", &GDALRegister_XYZ},
    {"HF2", &GDALRegister_HF2},
    {"OZI", &GDALRegister_OZI},
    {"ACE2", &GDALRegister_ACE2},
    {"CTG", &GDALRegister_CTG},
    {"EHdr", &GDALRegister_EHdr},
    {"SNODAS", &GDALRegister_SNODAS},
    {"ZMap", &GDALRegister_ZMap},
    {"NGSGEOID", &GDALRegister_NGSGEOID},
};

// Drivers that follow references to other files or URLs inside the data they open.
bool readsOtherSources(const char* shortName) {
    return std::strcmp(shortName, "VRT") == 0 || std::strcmp(shortName, "KMLSUPEROVERLAY") == 0;
}

bool hasItem(GDALDriverH driver, const char* key) {
    const char* value = GDALGetMetadataItem(driver, key, nullptr);
    return value != nullptr && value[0] != '\0';
}

// Readable from memory and described well enough to be offered as a texture decoder. GDAL 3
// keeps vector drivers in the same manager; only raster drivers decode textures.
bool qualifies(GDALDriverH driver) {
    char** metadata = GDALGetMetadata(driver, nullptr);
    return CSLFetchBoolean(metadata, GDAL_DCAP_VIRTUALIO, FALSE) &&
           CSLFetchBoolean(metadata, GDAL_DCAP_RASTER, FALSE) && hasItem(driver, GDAL_DMD_EXTENSION) &&
           hasItem(driver, GDAL_DMD_LONGNAME);
}

void registerOurDrivers() {
    for (const DriverRow& row : DRIVERS) {
        if (row.registerDriver == nullptr)
            moxx::LogDebug("GDAL driver %1% is not available in this GDAL build; skipped") % row.shortName;
        else
            row.registerDriver();
    }
    markDriversRegistered();
}

bool registeredHere = false;

std::mutex decodableMutex;
std::shared_ptr<const std::vector<std::string>> decodable = std::make_shared<const std::vector<std::string>>();

// The token the factories of the last registration share: it expires when the manager that owns
// them has deleted the last of them.
std::weak_ptr<const void> madeFactories;

} // namespace

void registerGDALDecoderFactories(moxx::ExtensionManager& manager) {
    CPLSetErrorHandler(&globalGDALErrorHandler);
    if (GDALGetDriverCount() == 0)
        registerOurDrivers();
    // A repeated registration: GDAL may have been released and registered again since, but the
    // factories, which open by driver name, still serve, and adding more would only replace them.
    if (!madeFactories.expired())
        return;
    const auto token = std::make_shared<const int>(0);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
        GDALDriverH driver = GDALGetDriver(i);
        const char* shortName = GDALGetDriverShortName(driver);
        if (!qualifies(driver) || readsOtherSources(shortName))
            continue;
        manager.addFactory(new GDALDecoderFactory(driver, token));
        madeFactories = token;
        names->emplace_back(shortName);
    }
    const std::lock_guard<std::mutex> lock(decodableMutex);
    decodable = std::move(names);
}

std::shared_ptr<const std::vector<std::string>> decodableDriverNames() {
    const std::lock_guard<std::mutex> lock(decodableMutex);
    return decodable;
}

void markDriversRegistered() {
    registeredHere = true;
}

bool driversRegistered() {
    return registeredHere;
}

void releaseRegisteredDrivers() noexcept {
    if (!registeredHere)
        return;
    if (GDALGetDriverCount() > 0) {
        GDALDestroyDriverManager();
        VSICleanupFileManager();
    }
    registeredHere = false;
}

} // namespace textures::gdal
