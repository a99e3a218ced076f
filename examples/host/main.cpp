// The example host: generates buildings from a rule file on footprints and writes them as OBJ
// files (see usageText for the options and README.md for an example).

#include "Footprints.h"
#include "HostOptions.h"
#include "HostRun.h"
#include "Library.h"
#include "PluginDirs.h"

#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "mox_example_host";
    try {
        const host::HostOptions options = host::parseArguments(
            argc, argv, host::defaultPluginDirs(), static_cast<std::int32_t>(std::thread::hardware_concurrency()));
        if (options.help) {
            std::fputs(host::usageText(program).c_str(), stdout);
            return 0;
        }
        return host::runHost(options);
    } catch (const host::UsageError& e) {
        std::fprintf(stderr, "error: %s\n(%s --help lists the options)\n", e.what(), program.c_str());
        return host::EXIT_USAGE;
    } catch (const host::FootprintError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return host::EXIT_USAGE;
    } catch (const host::LibraryError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return host::EXIT_LIBRARY_FAILED;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return host::EXIT_LIBRARY_FAILED;
    }
}
