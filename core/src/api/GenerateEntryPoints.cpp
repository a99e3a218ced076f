// The public generate entry points: state check, arguments and options, the pooled executor,
// then the driver.

#include "mox/Generate.h"

#include "api/LibraryState.h"
#include "core/moxx/encoders/OcclusionEncoder.h"
#include "generate/EncodeInitialShapes.h"
#include "generate/GenerateContextImpl.h"
#include "generate/ThreadedExecutor.h"
#include "mox/AttributeMap.h"
#include "moxx/Encoder.h"
#include "moxx/LogFormatter.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "util/ExceptionTranslator.h"
#include "util/common/MappedListRoom.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using EncoderList = std::vector<std::shared_ptr<moxx::Encoder>>;

// Throws instead of returning a code, so it has to be called inside the try block of an entry
// point, where translateException turns the exception into the returned status.
void requireArgument(bool ok, const std::string& what) {
    if (!ok)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE, what);
}

// Reads the options into the context and lends it an executor. A missing map, a missing key or
// a key of another type gives the default. A negative worker count is refused.
void applyGenerateOptions(GenerateContextImpl& context, const mox::AttributeMap* options) {
    std::int32_t workers = 0;
    if (options != nullptr) {
        workers = options->getInt(L"numberWorkerThreads");
        context.cacheShapeTree = options->getBool(L"cacheShapeTree");
        context.trackAttributeAccessLocations = options->getBool(L"trackAttributeAccessLocations");
        context.trackReadAttributes = options->getBool(L"trackReadAttributes");
    }
    // Must come before the cast below: as an unsigned 64-bit size, -1 would become
    // 18446744073709551615 workers.
    requireArgument(workers >= 0, "numberWorkerThreads is negative");
    context.executor = util::acquireExecutor(static_cast<std::size_t>(workers));
}

} // namespace

namespace mox {

// Each shape can have its own number of occlusion sets here. The arguments are checked before
// anything is built from them, and whatever is thrown from there on becomes the returned status,
// so no exception from the set-up reaches the host.
Status generate(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                const std::uint64_t* occlusionHandles, const wchar_t* const* encoders, std::size_t encodersCount,
                const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                const OcclusionSet* const* occlSets, const std::size_t* occlSetCounts,
                const AttributeMap* generateOptions) {
    if (!isLibraryInitialized())
        return STATUS_NOT_INITIALIZED;
    try {
        requireArgument(callbacks != nullptr, "callbacks is null");
        requireArgument(initialShapes != nullptr || initialShapeCount == 0, "initialShapes is null");
        requireArgument((encoders != nullptr && encoderOptions != nullptr) || encodersCount == 0,
                        "encoders or encoderOptions is null");
        // Counts are needed only when there are sets to divide among at least one shape; a null
        // occlSets makes them irrelevant.
        requireArgument(occlSets == nullptr || occlSetCounts != nullptr || initialShapeCount == 0,
                        "occlSetCounts is null");

        // Stays empty when the host gives no sets, instead of holding an empty list per shape.
        std::vector<std::vector<const OcclusionSet*>> sets;
        if (occlSets != nullptr) {
            sets.resize(initialShapeCount);
            // occlSets is one flat array with the sets of all shapes one after another, and next
            // is where the current shape's part begins. Counts of 2, 0 and 1 give shape 0 the
            // entries 0 and 1, shape 1 none, and shape 2 the entry 2.
            std::size_t next = 0;
            for (std::size_t i = 0; i < initialShapeCount; ++i) {
                sets[i].assign(occlSets + next, occlSets + next + occlSetCounts[i]);
                next += occlSetCounts[i];
            }
        }

        std::vector<std::wstring> ids(encoders, encoders + encodersCount);
        // Copies the pointers, not the maps, so the host's option maps must stay alive until the
        // call returns.
        std::vector<const AttributeMap*> options(encoderOptions, encoderOptions + encodersCount);

        GenerateContextImpl context(initialShapes, occlusionHandles, initialShapeCount, callbacks, cache, sets);
        applyGenerateOptions(context, generateOptions);
        // With workers, the calling thread's large lists are freed beside theirs: mapped too.
        std::optional<util::ListsMappedHere> mapped;
        // The executor can be null, so that is tested before its worker count. The guard is
        // declared before encoderList and is therefore destroyed after it, which keeps it in force
        // while the encoders are released.
        if (context.executor != nullptr && context.executor->getWorkerCount() > 0)
            mapped.emplace();
        EncoderList encoderList;
        return encodeInitialShapes(context, ids, options, encoderList, "mox::generate");
    } catch (...) {
        return util::translateException("mox::generate");
    }
}

// The form with one occlusion set for all shapes. It expands the set into the per-shape arrays of
// the other overload, which does the state and argument checks: for three shapes the set pointer
// is repeated three times and the counts are 1, 1, 1.
Status generate(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                const std::uint64_t* occlusionHandles, const wchar_t* const* encoders, std::size_t encodersCount,
                const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                const OcclusionSet* occlSet, const AttributeMap* generateOptions) {
    // Without a set, null arrays are passed on, so that overload builds no per-shape lists at all.
    if (occlSet == nullptr)
        return generate(initialShapes, initialShapeCount, occlusionHandles, encoders, encodersCount, encoderOptions,
                        callbacks, cache, nullptr, nullptr, generateOptions);
    std::vector<const OcclusionSet*> sets;
    std::vector<std::size_t> counts;
    try {
        sets.assign(initialShapeCount, occlSet);
        counts.assign(initialShapeCount, 1);
    } catch (...) {
        return util::translateException("mox::generate");
    }
    // Outside the try block because the called overload translates its own exceptions. The two
    // vectors live until it returns, so the pointers into them stay valid.
    return generate(initialShapes, initialShapeCount, occlusionHandles, encoders, encodersCount, encoderOptions,
                    callbacks, cache, sets.data(), counts.data(), generateOptions);
}

// Runs the built-in occlusion encoder over the shapes, followed by the host's encoders if there
// are any, and writes one handle per shape into occlusionHandles.
Status generateOccluders(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                         std::uint64_t* occlusionHandles, const wchar_t* const* encoders, std::size_t encodersCount,
                         const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                         OcclusionSet* occlSet, const AttributeMap* generateOptions) {
    if (!isLibraryInitialized())
        return STATUS_NOT_INITIALIZED;
    // The handles and the set belong together: both or neither may be null. With neither, the
    // encoders still run but no handles are written.
    if ((occlusionHandles == nullptr) != (occlSet == nullptr)) {
        moxx::LogError("inconsistent occlusionHandles/occlSet arguments");
        return STATUS_ARGUMENTS_MISMATCH;
    }
    try {
        requireArgument(callbacks != nullptr, "callbacks is null");
        requireArgument(initialShapes != nullptr || initialShapeCount == 0, "initialShapes is null");

        GenerateContextImpl context(initialShapes, initialShapeCount, callbacks, cache, occlSet);
        applyGenerateOptions(context, generateOptions);

        moxx::MOXUtils::ObjectPtr<AttributeMapBuilder> builder(AttributeMapBuilder::create());
        builder->setInt(L"errorHandling", 2);
        // options below holds just the raw pointer, so this owner has to outlive the
        // encodeInitialShapes call.
        moxx::MOXUtils::ObjectPtr<const AttributeMap> occlusionOptions(builder->createAttributeMap());

        // The occlusion encoder must stay first, in step with its options: the handles are read
        // from the front of encoderList further down. With another encoder there the cast would
        // give null and each handle would be written as 0.
        std::vector<std::wstring> ids{L"com.vorn.mox.core.OcclusionEncoder"};
        std::vector<const AttributeMap*> options{occlusionOptions.get()};
        // The host's encoders run only when all three of their arguments are there.
        if (encodersCount != 0 && encoders != nullptr && encoderOptions != nullptr) {
            ids.insert(ids.end(), encoders, encoders + encodersCount);
            options.insert(options.end(), encoderOptions, encoderOptions + encodersCount);
        }

        EncoderList encoderList;
        const Status status = encodeInitialShapes(context, ids, options, encoderList, "mox::generateOccluders");
        // The status is kept and returned later, so the handles are written also when encoding
        // reports a failure by its return value. An exception skips this step and leaves the
        // host's array as it is at that moment.
        if (occlusionHandles != nullptr) {
            const auto* occlusion = dynamic_cast<const OcclusionEncoder*>(encoderList.front().get());
            const std::vector<std::uint64_t> none;
            const auto& handles = occlusion != nullptr ? occlusion->getOcclusionHandles() : none;
            // Shapes beyond the end of the encoder's list get 0, so the whole array is defined:
            // handles 7 and 9 for three shapes are written as 7, 9, 0.
            for (std::size_t i = 0; i < initialShapeCount; ++i)
                occlusionHandles[i] = i < handles.size() ? handles[i] : 0;
        }
        return status;
    } catch (...) {
        return util::translateException("mox::generateOccluders");
    }
}

} // namespace mox
