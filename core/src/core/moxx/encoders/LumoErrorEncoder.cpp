/*
 * Delivers the errors of one initial shape to the host, rule errors through lumoError and asset
 * errors through assetError. The shapes come from two sources passed in as functions, and the
 * second also fills the list of asset errors. Each callback status is checked, so the first
 * failure ends the delivery for that initial shape.
 */
#include "core/moxx/encoders/LumoErrorEncoder.h"

#include "mox/Callbacks.h"
#include "moxx/AssetError.h"
#include "moxx/LumoError.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/URI.h"

LumoErrorEncoder::LumoErrorEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : LumoTextEncoder(id, options, callbacks, mox::CT_LUMOERROR, LUMO_ERROR_BLOCK) {}

LumoErrorEncoder::~LumoErrorEncoder() = default;

void LumoErrorEncoder::encodeErrors(std::size_t i, const ShapeSource& initialShape,
                                    const ErrorShapeSource& errorShapes) const {
    runWithErrorHandling([&] {
        mox::Callbacks& callbacks = *getCallbacks();
        auto deliver = [&](const moxx::Shape& shape) {
            for (const std::shared_ptr<moxx::LumoError>& error : shape.getLumoErrors())
                checkCallbackStatus(
                    callbacks.lumoError(i, shape.getID(), static_cast<mox::LumoErrorLevel>(error->getLevel()),
                                        error->getMethodId(), error->getPC(), error->getMessage().c_str()));
        };
        const std::shared_ptr<moxx::ShapeIterator> initial = initialShape();
        // Takes the first shape only. An iterator without shapes just skips this step, and the
        // asset errors still follow.
        if (std::shared_ptr<moxx::Shape> root = initial->getNext())
            deliver(*root);

        std::vector<std::shared_ptr<moxx::AssetError>> assetErrors;
        // Has to run before the loop below, since this call is what fills assetErrors.
        const std::shared_ptr<moxx::ShapeIterator> withErrors = errorShapes(assetErrors);
        for (const std::shared_ptr<moxx::AssetError>& error : assetErrors) {
            // An error without a URI is sent with an empty string, and the local keeps the
            // characters alive during the callback.
            const std::wstring uri = error->getURI() ? error->getURI()->getWideString() : std::wstring();
            checkCallbackStatus(callbacks.assetError(i, static_cast<mox::LumoErrorLevel>(error->getLevel()),
                                                     error->getKey().c_str(), uri.c_str(),
                                                     error->getMessage().c_str()));
        }
        while (std::shared_ptr<moxx::Shape> shape = withErrors->getNext())
            deliver(*shape);
    });
}
