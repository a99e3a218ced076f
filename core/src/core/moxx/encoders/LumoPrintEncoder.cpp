/*
 * Sends the print texts of one initial shape to lumoPrint, first that of the initial shape itself
 * and then those of the shapes from printShapes. Shapes with an empty text cause no call. Both
 * sources are called inside the error handling, so a failure to make an iterator is treated like a
 * failing callback.
 */
#include "core/moxx/encoders/LumoPrintEncoder.h"

#include "mox/Callbacks.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"

LumoPrintEncoder::LumoPrintEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : LumoTextEncoder(id, options, callbacks, mox::CT_LUMOPRINT, LUMO_PRINT_BLOCK) {}

LumoPrintEncoder::~LumoPrintEncoder() = default;

void LumoPrintEncoder::encodePrints(std::size_t i, const ShapeSource& initialShape,
                                    const ShapeSource& printShapes) const {
    runWithErrorHandling([&] {
        auto deliver = [&](const moxx::Shape& shape) {
            const std::wstring& text = shape.getLumoPrint();
            if (!text.empty())
                checkCallbackStatus(getCallbacks()->lumoPrint(i, shape.getID(), text.c_str()));
        };
        const std::shared_ptr<moxx::ShapeIterator> initial = initialShape();
        // Takes the first shape only; if there is none, the shapes of the second iterator are
        // still delivered.
        if (std::shared_ptr<moxx::Shape> root = initial->getNext())
            deliver(*root);
        const std::shared_ptr<moxx::ShapeIterator> printed = printShapes();
        while (std::shared_ptr<moxx::Shape> shape = printed->getNext())
            deliver(*shape);
    });
}
