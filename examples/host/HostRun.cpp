/*
 * Runs one generation from parsed options to exit code. runHost checks the paths, starts the
 * library, opens the rule file, builds one or more initial shapes and the encoder options, and
 * hands them all to timedGenerate. That passes two encoders to the library, the chosen one and the
 * rule-error encoder, whose results reach the shared HostCallbacks. A plain run generates once, a
 * timing run once per worker count, and both derive the exit code from the returned status and the
 * callbacks' error counts. Library objects sit in Owned holders, and bare pointers to them are
 * lent to the calls.
 */
#include "HostRun.h"

#include "AttributeTyping.h"
#include "Encoders.h"
#include "ErrorLog.h"
#include "Footprints.h"
#include "HostCallbacks.h"
#include "InitialShapes.h"
#include "InputChecks.h"
#include "Library.h"
#include "RuleFileCheck.h"
#include "RuleSource.h"
#include "Text.h"

#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/Log.h"
#include "mox/OutputCallbacks.h"
#include "mox/Resources.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

namespace {

// The process's peak resident size (VmHWM) in KiB, 0 where /proc does not tell; resetting it
// through /proc/self/clear_refs lets each timing run report its own peak. The pages the run
// before freed go back first: the allocator keeps them in its arenas, and the next run's peak
// would count them.
void resetPeakResidentSize() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // A failed open is ignored. The peak then keeps rising over the whole process, so a later
    // timing run can report the peak of an earlier one.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

std::size_t peakResidentKiB() {
    std::size_t kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Reads line by line until the VmHWM line matches; without a match the result stays 0.
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

// The seed of the timing footprints: the same set on every run.
const std::uint32_t TIMING_SEED = 4711;
const std::int32_t TIMING_WORKERS[] = {0, 1, 2, 4, 8};
const wchar_t* const RULE_ERROR_ENCODER = L"com.vorn.mox.core.LumoErrorEncoder";
// The host's name in the encoders' "applicationName" and "applicationString" options (the OBJ
// header's "created with" line, ...), which the library leaves empty.
const wchar_t* const APPLICATION_NAME = L"mox_example_host";

// The started library with a console handler for its warnings and errors.
class StartedLibrary {
public:
    // Both log handlers are added before init so that messages from the start itself reach them,
    // which is where the cause of a failed start comes from.
    explicit StartedLibrary(const std::vector<std::string>& pluginDirs) {
        const mox::LogLevel levels[] = {mox::LOG_WARNING, mox::LOG_ERROR, mox::LOG_FATAL};
        console.reset(mox::ConsoleLogHandler::create(levels, 3));
        mox::addLogHandler(console.get());
        mox::addLogHandler(&errorLog());
        std::vector<std::wstring> wide;
        for (const std::string& dir : pluginDirs)
            wide.push_back(widen(dir));
        // Pointers are collected only after the wide strings are complete. Taking them while that
        // vector still grows would leave some dangling, because growing moves the strings and
        // short ones store their characters inside the object.
        std::vector<const wchar_t*> paths;
        for (const std::wstring& dir : wide)
            paths.push_back(dir.c_str());
        mox::Status status = mox::STATUS_OK;
        handle.reset(mox::init(paths.data(), paths.size(), mox::LOG_WARNING, &status));
        // A constructor that throws gets no destructor call, so the handlers have to be removed
        // here by hand. Otherwise the library would keep a pointer to the console handler that
        // dies with this object.
        if (!handle) {
            mox::removeLogHandler(&errorLog());
            mox::removeLogHandler(console.get());
            throw LibraryError("cannot start the library", status, errorLog().causeBeyond(status));
        }
    }
    // The handlers go first, while the library is still started, and the handle is released last.
    // Messages logged during the release therefore reach neither handler.
    ~StartedLibrary() {
        mox::removeLogHandler(&errorLog());
        mox::removeLogHandler(console.get());
        handle.reset();
    }
    // A copy would remove the same handlers a second time in its destructor.
    StartedLibrary(const StartedLibrary&) = delete;
    StartedLibrary& operator=(const StartedLibrary&) = delete;

private:
    Owned<mox::ConsoleLogHandler> console;
    Owned<const mox::Object> handle;
};

bool hasOption(const mox::EncoderInfo& info, const wchar_t* key) {
    std::size_t count = 0;
    const wchar_t* const* keys = info.getDefaultOptionKeys(&count);
    // Builds a wstring so that the characters are compared; comparing the two pointers would test
    // addresses.
    for (std::size_t i = 0; i < count; ++i)
        if (std::wstring(keys[i]) == key)
            return true;
    return false;
}

// Returns the first rule that carries the annotation and takes no parameters. An annotated rule
// with parameters is passed over, in line with checkStartRule, which also accepts only rules
// without parameters.
std::wstring findStartRule(const mox::RuleFileInfo& info) {
    for (std::size_t i = 0; i < info.getRuleCount(); ++i) {
        const mox::RuleFileInfo::Entry* rule = info.getRule(i);
        if (rule->getParameterCount() != 0)
            continue;
        for (std::size_t a = 0; a < rule->getAnnotationCount(); ++a)
            if (std::wstring(rule->getAnnotation(a)->getName()) == L"$StartRule")
                return rule->getName();
    }
    throw UsageError("the rule file marks no start rule: name one with --start-rule");
}

// Collects the options the host wants to set and lets the encoder validate them into the map that
// generate receives. baseName is "footprint", the OBJ file's stem or "timing", depending on where
// the shapes come from.
Owned<const mox::AttributeMap> encoderOptions(const HostEncoder& encoder, const std::wstring& baseName) {
    Owned<const mox::EncoderInfo> info(mox::createEncoderInfo(encoder.id));
    if (!info)
        throw LibraryError("the " + std::string(encoder.name) +
                               " encoder is not available (is the codecs plug-in among --plugins?)",
                           mox::STATUS_ENCODER_NOT_FOUND);
    Owned<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setString(L"baseName", baseName.c_str());
    // Set only where the encoder lists the key among its defaults, so an encoder without such an
    // option is not asked to accept it.
    for (const wchar_t* key : {L"applicationName", L"applicationString"})
        if (hasOption(*info, key))
            builder->setString(key, APPLICATION_NAME);
    if (encoder.outputFormat != nullptr)
        builder->setString(L"outputFormat", encoder.outputFormat);
    Owned<const mox::AttributeMap> requested(builder->createAttributeMap());
    const mox::AttributeMap* validated = nullptr;
    const mox::Status status = info->createValidatedOptionsAndStates(requested.get(), &validated);
    // Takes ownership before the status is looked at, so a map handed out together with a bad
    // status is released when the throw unwinds.
    Owned<const mox::AttributeMap> owned(validated);
    if (status != mox::STATUS_OK || !owned)
        throw LibraryError("the " + std::string(encoder.name) + " encoder refuses its options", status);
    return owned;
}

// The worker count is the only generate option set here, which lets the timing loop vary it while
// everything else stays the same.
Owned<const mox::AttributeMap> generateOptions(std::int32_t workers) {
    Owned<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", workers);
    return Owned<const mox::AttributeMap>(builder->createAttributeMap());
}

struct Timed {
    mox::Status status;
    double seconds;
};

// The core's rule-error encoder hands every rule error and warning of the shape trees (an
// aborted derivation's among them) to the callbacks, which count and print them, and writes them
// to "errors.txt" below the output folder.
Owned<const mox::AttributeMap> ruleErrorOptions() {
    Owned<const mox::EncoderInfo> info(mox::createEncoderInfo(RULE_ERROR_ENCODER));
    if (!info)
        throw LibraryError("the core's rule-error encoder is not available", mox::STATUS_ENCODER_NOT_FOUND);
    Owned<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setString(L"name", L"errors.txt");
    Owned<const mox::AttributeMap> requested(builder->createAttributeMap());
    const mox::AttributeMap* validated = nullptr;
    const mox::Status status = info->createValidatedOptionsAndStates(requested.get(), &validated);
    // Owned before the check for the same reason as in encoderOptions.
    Owned<const mox::AttributeMap> owned(validated);
    if (status != mox::STATUS_OK || !owned)
        throw LibraryError("the core's rule-error encoder refuses its options", status);
    return owned;
}

// Runs generate once and measures only that call. A failed generate does not throw: its status is
// returned, so the caller can still print its figures. Missing or refused rule-error options do
// throw LibraryError.
Timed timedGenerate(const std::vector<const mox::InitialShape*>& shapes, const HostEncoder& encoder,
                    const mox::AttributeMap& encoderOptions, HostCallbacks& callbacks, mox::Cache& cache,
                    std::int32_t workers) {
    const Owned<const mox::AttributeMap> options = generateOptions(workers);
    const Owned<const mox::AttributeMap> errorOptions = ruleErrorOptions();
    // This array and the option list below run in parallel: entry 0 is the chosen encoder, entry 1
    // the rule-error encoder. Adding one means extending both and the count of 2 passed to
    // generate.
    const wchar_t* encoders[] = {encoder.id, RULE_ERROR_ENCODER};
    const mox::AttributeMap* encoderOptionList[] = {&encoderOptions, errorOptions.get()};
    // Started after both option maps exist, so their validation is not part of the measured time.
    // The steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const mox::Status status = mox::generate(shapes.data(), shapes.size(), nullptr, encoders, 2, encoderOptionList,
                                             &callbacks, &cache, nullptr, options.get());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {status, elapsed.count()};
}

// 50 shapes in 2 seconds give 25.0; a measured time of 0 gives 0.0 instead of a division by zero.
double perSecond(std::size_t count, double seconds) {
    return seconds > 0.0 ? static_cast<double>(count) / seconds : 0.0;
}

} // namespace

int runHost(const HostOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    // Comes before the library starts, so a mistyped path ends as a usage error without loading
    // any plug-in.
    checkPaths(options);
    // Declared ahead of the cache, shapes and maps. Locals are destroyed in reverse order, so the
    // library stops only after these have been released, also when an exception leaves the
    // function.
    StartedLibrary library(options.pluginDirs);
    Owned<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));

    const RuleSource rules = openRuleSource(options.rule, options.ruleKey);
    mox::Status status = mox::STATUS_OK;
    // Empties the log so that a cause reported below stems from this read and not from an earlier
    // message.
    errorLog().clear();
    Owned<const mox::RuleFileInfo> info(mox::createRuleFileInfo(rules.ruleURI.c_str(), cache.get(), &status));
    if (!info) {
        // True when the rule URI is that of the path given on the command line and the file was
        // found. Only then is ruleFileFault asked about that path; in other cases the logged cause
        // is used.
        const bool onDisk = rules.ruleURI == fileURI(options.rule) && status != mox::STATUS_FILE_NOT_FOUND;
        std::string cause =
            onDisk ? ruleFileFault(options.rule, errorLog().lastCause()) : errorLog().causeBeyond(status);
        // Files reach the core through the adaptors plug-in only.
        if (cause.find("could not find a stream adaptor") != std::string::npos)
            cause += " (is the adaptors plug-in, com.vorn.mox.adaptors.so, among --plugins?)";
        throw LibraryError("cannot read the rule file '" + options.rule + "'", status, cause);
    }
    ShapeSettings settings;
    settings.ruleKey = rules.ruleKey;
    if (!options.startRule.empty())
        checkStartRule(*info, options.startRule);
    // A given name has passed checkStartRule by now; without one, the annotated rule is looked up,
    // which throws if there is none.
    settings.startRule = options.startRule.empty() ? findStartRule(*info) : widen(options.startRule);
    settings.seed = options.seed;
    const Owned<const mox::AttributeMap> attributes(buildRuleAttributes(*info, options.attributes));
    // ShapeSettings stores bare pointers, so attributes and rules have to stay alive in this
    // function for as long as settings is used.
    settings.attributes = attributes.get();
    settings.resolveMap = rules.resolveMap.get();

    std::vector<Owned<const mox::InitialShape>> owned;
    Owned<const mox::ResolveMap> objMap;
    std::wstring baseName = L"footprint";
    if (!options.footprintObj.empty()) {
        owned.push_back(makeOBJShape(options.footprintObj, settings, cache.get(), objMap));
        // Outputs take the shape's name, which makeOBJShape derives from the file name:
        // "lots/house.obj" gives "house".
        baseName = owned.back()->getName();
    } else if (!options.footprint.empty()) {
        const Footprint footprint = parseFootprint(options.footprint);
        // A self-crossing outline only warns; the shape is still made and generated.
        if (!footprint.selfCrossing.empty())
            std::fprintf(stderr, "warning: the footprint crosses or touches itself (%s); it is generated as given\n",
                         footprint.selfCrossing.c_str());
        owned.push_back(makeFootprintShape(footprint, baseName, settings));
    } else {
        baseName = L"timing";
        // With the constant seed, each worker count is measured on the same footprints, and so are
        // separate calls of the program with the same N.
        const std::vector<Footprint> footprints = makeTimingFootprints(options.timing, TIMING_SEED);
        // The index keeps the names distinct: lot0, lot1 and so on.
        for (std::size_t i = 0; i < footprints.size(); ++i)
            owned.push_back(makeFootprintShape(footprints[i], L"lot" + std::to_wstring(i), settings));
    }
    // generate takes an array of bare pointers; owned keeps the shapes alive behind them and must
    // not be changed while they are in use.
    std::vector<const mox::InitialShape*> shapes;
    for (const auto& shape : owned)
        shapes.push_back(shape.get());

    const HostEncoder& encoder = findEncoder(options.encoder);
    const Owned<const mox::AttributeMap> optionsOfEncoder = encoderOptions(encoder, baseName);
    // Creates missing parent folders too and accepts a folder that already exists.
    std::filesystem::create_directories(options.outDir);
    Owned<mox::FileOutputCallbacks> files(mox::FileOutputCallbacks::create(
        widen(options.outDir).c_str(), mox::SimpleOutputCallbacks::SE_UTF8, L"", &status));
    if (!files)
        throw LibraryError("cannot write below '" + options.outDir + "'", status);
    // isatty returns 1 for a terminal, so output redirected to a file gets progress lines only
    // with --progress. A null stream turns them off.
    const bool showProgress = options.progress || isatty(STDERR_FILENO) == 1;
    HostCallbacks callbacks(*files, showProgress ? stderr : nullptr);

    if (options.timing != 0) {
        std::fprintf(stderr, "timing: each run writes its models and errors.txt below '%s', over the run before\n",
                     options.outDir.c_str());
        int exitCode = EXIT_GENERATED;
        // Shapes, encoder options, callbacks and cache are shared by all runs. Only the callbacks'
        // counts and the peak memory are reset, so the printed figures for those belong to one
        // run.
        for (std::int32_t workers : TIMING_WORKERS) {
            callbacks.resetCounts();
            resetPeakResidentSize();
            const Timed run = timedGenerate(shapes, encoder, *optionsOfEncoder, callbacks, *cache, workers);
            std::printf("workers %d: %zu shapes in %.3f s, %.1f shapes/s, status %s (%d), %zu generate errors, %zu "
                        "rule errors, peak RSS %.1f MiB\n",
                        workers, shapes.size(), run.seconds, perSecond(shapes.size(), run.seconds),
                        mox::getStatusDescription(run.status), static_cast<int>(run.status), callbacks.generateErrors(),
                        callbacks.ruleErrors(), static_cast<double>(peakResidentKiB()) / 1024.0);
            // Pushes the line out as soon as its run ends, even when standard output is a pipe and
            // therefore buffered.
            std::fflush(stdout);
            // A failure does not stop the loop, and it outranks generate errors in either order.
            // If 1 worker fails and 4 workers report generate errors, the exit code stays
            // EXIT_LIBRARY_FAILED; generate errors first and a failure later end there too.
            if (run.status != mox::STATUS_OK)
                exitCode = EXIT_LIBRARY_FAILED;
            else if (callbacks.generateErrors() != 0 && exitCode == EXIT_GENERATED)
                exitCode = EXIT_GENERATE_ERRORS;
        }
        return exitCode;
    }

    const Timed run = timedGenerate(shapes, encoder, *optionsOfEncoder, callbacks, *cache, options.threads);
    // Measured from the top of runHost, so it includes starting the library, reading the rule file
    // and building the shapes.
    const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
    // The summary is printed before the status is judged, so a failed run shows its counts as
    // well.
    std::printf("status: %s (%d)\n", mox::getStatusDescription(run.status), static_cast<int>(run.status));
    std::printf("initial shapes: %zu, generate errors: %zu, rule errors: %zu, rule warnings: %zu, asset errors: "
                "%zu\n",
                shapes.size(), callbacks.generateErrors(), callbacks.ruleErrors(), callbacks.ruleWarnings(),
                callbacks.assetErrors());
    std::printf("workers: %d\n", options.threads);
    std::printf("wall time: %.3f s generate, %.3f s total\n", run.seconds, total.count());
    std::printf("shapes/s: %.1f\n", perSecond(shapes.size(), run.seconds));
    std::printf("output: %s\n", options.outDir.c_str());
    // Flushed before anything goes to standard error, so the summary precedes the error line when
    // both streams share one destination.
    std::fflush(stdout);
    // Tested ahead of the error count: a run that failed and also reported generate errors returns
    // EXIT_LIBRARY_FAILED.
    if (run.status != mox::STATUS_OK) {
        std::fprintf(stderr, "error: generate failed: %s\n", mox::getStatusDescription(run.status));
        return EXIT_LIBRARY_FAILED;
    }
    // Counted from the generate-error callbacks: "Ok." only says that generation ran to its end.
    if (callbacks.generateErrors() != 0) {
        std::fprintf(stderr, "error: %zu generate errors\n", callbacks.generateErrors());
        return EXIT_GENERATE_ERRORS;
    }
    return EXIT_GENERATED;
}

} // namespace host
