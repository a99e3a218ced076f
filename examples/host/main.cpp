// The example host: generates buildings from a rule file on footprints and writes them with one
// of the codecs plug-in's encoders (see usageText for the options and README.md for an example).

#include "CpuCount.h"
#include "Footprints.h"
#include "HostOptions.h"
#include "HostRun.h"
#include "Library.h"
#include "PluginDirs.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "mox_example_host";
    try {
        const host::HostOptions options = host::parseArguments(
            argc, argv, host::defaultPluginDirs(), host::usableCpuCount());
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
