/*
 * Drives all encoders over all initial shapes on the calling thread, one shape after another, so
 * every encoder has had its turn at shape s before shape s + 1 begins. Trouble with a single shape
 * goes to the callbacks and into a count while the loop carries on, and that count picks the final
 * status. An answer other than CONTINUE from the progress callback ends the loop early.
 */
#include "generate/EncodeInitialShapes.h"

#include "generate/GenerateContextImpl.h"
#include "mox/Callbacks.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "util/ExceptionTranslator.h"
#include "util/common/StringUtils.h"

#include <string>

namespace {

// An exception from one finish passes straight out, so the encoders after it in the list are not
// finished.
void finishAll(GenerateContextImpl& context, std::vector<std::shared_ptr<moxx::Encoder>>& encoders) {
    for (auto& encoder : encoders)
        encoder->finish(context);
}

} // namespace

mox::Status encodeInitialShapes(GenerateContextImpl& context, const std::vector<std::wstring>& ids,
                                const std::vector<const mox::AttributeMap*>& options,
                                std::vector<std::shared_ptr<moxx::Encoder>>& encoderList, const char* functionName) {
    // The name goes into messages without its terminator.
    const std::string narrowName = functionName != nullptr ? functionName : "";
    const std::wstring name = util::StringUtils::toOSWide(narrowName);
    mox::Callbacks* callbacks = context.getCallbacks();

    encoderList.reserve(ids.size());
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    // options is read at the same positions as ids, so it needs at least as many entries. Encoders
    // are appended: any already in the list on entry are inited, run and finished along with the
    // new ones.
    for (std::size_t i = 0; i < ids.size(); ++i)
        encoderList.push_back(manager->createEncoder(ids[i], options[i], callbacks));
    for (auto& encoder : encoderList)
        encoder->init(context);

    float progress = 0.0f;
    // Counts shapes, not errors: a shape that two encoders reject raises two generate errors but
    // adds one here.
    std::size_t failedShapeCount = 0;
    const std::size_t n = context.getInitialShapeCount();
    const std::wstring ofN = L" of " + std::to_wstring(n);
    for (std::size_t s = 0; s < n; ++s) {
        if (context.getInitialShape(s) == nullptr) {
            callbacks->generateError(
                s, mox::STATUS_NO_INITIAL_SHAPE,
                (name + L": shape " + std::to_wstring(s) + ofN + L" is nullptr, ignoring.").c_str());
            ++failedShapeCount;
        } else {
            bool failed = false;
            for (auto& encoder : encoderList) {
                // Caught per encoder, so one that throws does not keep the later ones from the
                // same shape.
                try {
                    if (encoder->validate(context, s)) {
                        encoder->encode(context, s);
                    } else {
                        callbacks->generateError(s, mox::STATUS_INITIAL_SHAPE_NOT_COMPATIBLE,
                                                 (name + L": encoder " + encoder->getID() + L": shape " +
                                                  std::to_wstring(s) + ofN + L" is incompatible with encoder.")
                                                     .c_str());
                        moxx::LogWarning("initial shape %1% is not compatible with encoder '%2%'") % s %
                            encoder->getID();
                        failed = true;
                    }
                } catch (...) {
                    std::wstring message;
                    const mox::Status status = util::translateException(narrowName.c_str(), nullptr, &message);
                    callbacks->generateError(s, status, message.c_str());
                    failed = true;
                }
            }
            if (failed)
                ++failedShapeCount;
        }
        // The shapes share 75 of the 100 points, and skipped ones advance it too: with n = 4 each
        // adds 18.75, and the rest is reported after finishing. With n = 0 the loop body, and so
        // the division, is not reached.
        progress += 75.0f / static_cast<float>(n);
        const mox::Callbacks::Continuation answer = callbacks->progress(progress);
        if (answer != mox::Callbacks::CONTINUE) {
            context.stopLookAhead();
            moxx::LogDebug("%1%() was cancelled.") % narrowName;
            // ABORT drops the encoders without finishing them; another answer that is not CONTINUE
            // still lets them finish. Both return the cancelled status, even after the last shape
            // and whatever the failure count.
            if (answer != mox::Callbacks::ABORT)
                finishAll(context, encoderList);
            return mox::STATUS_CANCELED;
        }
    }

    finishAll(context, encoderList);
    callbacks->progress(100.0f);
    if (failedShapeCount == 0)
        return mox::STATUS_OK;
    moxx::LogError("%1% : %2% of %3% initial shapes failed!") % narrowName % failedShapeCount % n;
    return mox::STATUS_NOT_ALL_IS_GENERATED;
}
