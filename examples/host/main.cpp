// A minimal host: prints the core library's version record, logs one line through a console
// log handler, and builds an attribute map and prints its XML document.

#include "mox/AttributeMap.h"
#include "mox/Log.h"
#include "mox/Version.h"

#include <cstdio>
#include <vector>

namespace {

// Builds a small map of initial-shape attributes and prints its XML document.
bool printAttributeMap() {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    const double heights[] = {3.5, 12.0};
    const wchar_t* tags[] = {L"residential", L"tower"};
    bool ok = builder->setString(L"name", L"Tower & Co.") == mox::STATUS_OK &&
              builder->setInt(L"floors", 12) == mox::STATUS_OK &&
              builder->setBool(L"visible", true) == mox::STATUS_OK &&
              builder->setFloatArray(L"heights", heights, 2) == mox::STATUS_OK &&
              builder->setStringArray(L"tags", tags, 2) == mox::STATUS_OK;
    const mox::AttributeMap* map = builder->createAttributeMapAndReset();
    builder->destroy();

    // First ask for the size, then fetch the whole text.
    std::size_t size = 0;
    map->toXMLDocument(nullptr, &size);
    std::vector<char> text(size);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    map->toXMLDocument(text.data(), &size, &status);
    map->destroy();
    ok = ok && status == mox::STATUS_OK;
    if (ok)
        std::printf("%s\n", text.data());
    return ok;
}

} // namespace

int main() {
    const mox::Version* v = mox::getVersion();
    std::printf("%s\n", v->fullName);
    std::printf("Lumo %s\n", v->lumoVersion);
    std::printf("Lumo compiler %s\n", v->lumocVersion);
    std::printf("Build: %s | %s %s | %s | %s\n", v->buildDate, v->buildConfig, v->buildToolchain, v->buildOS,
                v->buildArch);
    std::fflush(stdout);

    mox::ConsoleLogHandler* console = mox::ConsoleLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT);
    if (mox::addLogHandler(console) != mox::STATUS_OK)
        return 1;
    mox::setLogLevel(mox::LOG_INFO);
    const mox::Status logged = mox::log(L"example host is running", mox::LOG_INFO);
    mox::removeLogHandler(console);
    console->destroy();
    if (logged != mox::STATUS_OK)
        return 1;
    return printAttributeMap() ? 0 : 1;
}
