/*
 * Walks the shapes with reports of one initial shape and passes their bool, float and string
 * reports to the matching callbacks. The base class opens and closes the output block around this
 * work.
 */
#include "core/moxx/encoders/LumoReportEncoder.h"

#include "mox/Callbacks.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"

LumoReportEncoder::LumoReportEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                     mox::Callbacks* callbacks)
    : LumoTextEncoder(id, options, callbacks, mox::CT_LUMOREPORT, LUMO_REPORT_BLOCK) {}

LumoReportEncoder::~LumoReportEncoder() = default;

void LumoReportEncoder::encodeReports(std::size_t i, const ShapeSource& reportShapes) const {
    runWithErrorHandling([&] {
        mox::Callbacks& callbacks = *getCallbacks();
        const std::shared_ptr<moxx::ShapeIterator> shapes = reportShapes();
        // A null shape ends the walk, so an iterator with no shapes leads to no callback at all.
        while (std::shared_ptr<moxx::Shape> shape = shapes->getNext()) {
            // The callbacks get both numbers: i for the initial shape, id for the shape that
            // reported.
            const std::int32_t id = shape->getID();
            for (const auto& [key, value] : shape->getBoolReports())
                checkCallbackStatus(callbacks.lumoReportBool(i, id, key->c_str(), value));
            for (const auto& [key, value] : shape->getFloatReports())
                checkCallbackStatus(callbacks.lumoReportFloat(i, id, key->c_str(), value));
            for (const auto& [key, value] : shape->getStringReports())
                checkCallbackStatus(callbacks.lumoReportString(i, id, key->c_str(), value->c_str()));
        }
    });
}
