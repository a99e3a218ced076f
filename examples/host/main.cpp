// A minimal host: prints the core library's version record and logs one line through a console
// log handler.

#include "mox/Log.h"
#include "mox/Version.h"

#include <cstdio>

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
    return logged == mox::STATUS_OK ? 0 : 1;
}
