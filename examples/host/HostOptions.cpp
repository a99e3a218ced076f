/*
 * Turns the argument vector into a HostOptions in a single pass, then checks the combinations that
 * no single option can decide. Options that take a value pull the following argument through one
 * local lambda, and numbers go through a range-checked parser. Each refusal here is thrown as
 * UsageError, so a caller gets either a complete HostOptions or an exception. The usage text is
 * built separately and repeats the defaults in words, so a changed default has to be changed there
 * too.
 */
#include "HostOptions.h"

#include "Encoders.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace host {

namespace {

// Accepts text only if strtoll consumes all of it and the result lies within low and high, both
// included. With the range 0 to 1024, "8" gives 8, while "8x", "1025" and an empty text throw.
std::int64_t parseInteger(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
    // number.
    errno = 0;
    const long long value = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    // The empty test comes first because end is still null for an empty text. "8x" leaves end on
    // the x, short of the text's end.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < low || value > high)
        throw UsageError(option + " needs an integer from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    // The range check above is also what makes the callers' narrowing casts lossless.
    return value;
}

} // namespace

HostOptions parseArguments(int argc, const char* const* argv, std::vector<std::string> defaultPluginDirs,
                           std::int32_t defaultThreads) {
    HostOptions o;
    o.threads = defaultThreads;
    bool& pluginsGiven = o.pluginsGiven;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Advances the loop index, so each call consumes one more argument and a branch may call
        // it only once. The argument is taken whatever it looks like: "--rule --help" sets the
        // rule to "--help".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(option + " needs a value");
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            o.help = true;
        } else if (option == "--plugins") {
            if (!pluginsGiven)
                o.pluginDirs.clear();
            pluginsGiven = true;
            o.pluginDirs.push_back(value());
        } else if (option == "--rule") {
            o.rule = value();
        } else if (option == "--rule-key") {
            o.ruleKey = value();
        } else if (option == "--start-rule") {
            o.startRule = value();
        } else if (option == "--footprint") {
            o.footprint = value();
        } else if (option == "--footprint-obj") {
            o.footprintObj = value();
        } else if (option == "--seed") {
            o.seed = static_cast<std::int32_t>(parseInteger(option, value(), std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
        } else if (option == "--attr") {
            const std::string item = value();
            // Only the first equals sign splits: "a=b=c" gives key "a" and value "b=c". "a=" is
            // accepted with an empty value, "=b" is refused for its empty key.
            const std::size_t equals = item.find('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError("--attr needs key=value, not '" + item + "'");
            o.attributes.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        } else if (option == "--threads") {
            // The lower bound admits 0, which runs the rules on the calling thread.
            o.threads = static_cast<std::int32_t>(parseInteger(option, value(), 0, 1024));
        } else if (option == "--encoder") {
            o.encoder = value();
            findEncoder(o.encoder);
        } else if (option == "--out") {
            o.outDir = value();
        } else if (option == "--timing") {
            // Starts at 1 because 0 in this field means a plain run.
            o.timing = static_cast<std::size_t>(parseInteger(option, value(), 1, 1000000));
        } else if (option == "--progress") {
            o.progress = true;
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    // Filled in after the loop, so the defaults apply only when --plugins never appeared and are
    // never mixed with given folders.
    if (!pluginsGiven)
        o.pluginDirs = std::move(defaultPluginDirs);
    // Leaves before the checks below, so "--help" works without --rule. Errors found in the loop
    // still win: an unknown option next to --help throws.
    if (o.help)
        return o;
    if (o.rule.empty())
        throw UsageError("--rule is missing");
    if (!o.footprint.empty() && !o.footprintObj.empty())
        throw UsageError("give either --footprint or --footprint-obj, not both");
    // An empty string stands for an option that was not given, so --footprint "" ends here as
    // well.
    if (o.timing == 0 && o.footprint.empty() && o.footprintObj.empty())
        throw UsageError("--footprint or --footprint-obj is missing");
    if (o.timing != 0 && (!o.footprint.empty() || !o.footprintObj.empty()))
        throw UsageError("--timing makes its own footprints: drop --footprint and --footprint-obj");
    return o;
}

// The encoder names in the synopsis come from knownEncoderNames(), whereas the description of
// --encoder further down is fixed text.
std::string usageText(const std::string& program) {
    return "usage: " + program +
           " --rule FILE.lbc|FILE.lmp (--footprint \"x,z x,z ...\" | --footprint-obj FILE.obj | --timing N)\n"
           "       [--plugins DIR]... [--rule-key KEY] [--start-rule NAME] [--seed N] [--attr key=value]...\n"
           "       [--threads N] [--encoder " +
           knownEncoderNames() +
           "] [--out DIR] [--progress]\n"
           "\n"
           "  --plugins DIR       plug-in folder or library (repeatable; default: the plug-ins beside the host)\n"
           "  --rule FILE         a compiled rule file (.lbc) or a rule package (.lmp)\n"
           "  --rule-key KEY      the package's rule file when it holds more than one\n"
           "  --start-rule NAME   the start rule (default: the rule annotated as start rule)\n"
           "  --footprint TEXT    the footprint's points on the ground, x,z pairs in either winding\n"
           "  --footprint-obj F   an OBJ file with the footprint\n"
           "  --seed N            the random seed of the initial shape (default 0)\n"
           "  --attr key=value    a rule attribute, typed by its declaration in the rule file\n"
           "  --threads N         worker threads (default: the CPUs the process may use; 0: rules run on the\n"
           "                      calling thread)\n"
           "  --encoder NAME      the output format: obj (with MTL), gltf (JSON, .bin and PNG files), glb, fbx,\n"
           "                      collada or i3s (one scene layer package, .slpk)\n"
           "  --out DIR           the output folder, made when missing (default: out)\n"
           "  --timing N          generate N footprints at 0, 1, 2, 4 and 8 workers, one line each; every run\n"
           "                      writes its models and errors.txt below --out, each over the one before\n"
           "  --progress          print progress to standard error (default: on a terminal)\n"
           "\n"
           "Exit codes:\n"
           "  0  every initial shape was generated without generate errors\n"
           "  1  the library failed or refused a file; its status text and the cause are printed\n"
           "  2  usage error: bad arguments, footprint, attribute values or paths\n"
           "  3  generate answered \"Ok.\" but generate errors were reported for initial shapes\n";
}

} // namespace host
