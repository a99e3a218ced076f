/*
 * Connects the encoders and reporting strategies to the shape iterators of a generate context. The
 * encode bodies pass lambdas, so an iterator is made only when the encoder's work asks for it.
 * readStoreAttributes is the reader for attribute evaluation: it looks values up in the attribute
 * store and hands them on one at a time. The create functions at the end make their iterators at
 * once and pass them, with the accumulator, to ReportingStrategyWalks.
 */
#include "core/moxx/encoders/AttributeEvalEncoder.h"
#include "core/moxx/encoders/LumoErrorEncoder.h"
#include "core/moxx/encoders/LumoPrintEncoder.h"
#include "core/moxx/encoders/LumoReportEncoder.h"
#include "core/moxx/reports/ReportingStrategyImpl.h"
#include "core/moxx/shapeview/ShapeImpl.h"
#include "moxx/AssetError.h"
#include "moxx/ShapeIterator.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"

#include <stdexcept>

// The core encoders' encode bodies: each makes the iterators of its initial shape inside its
// error handling and hands them to its per-shape work.

void LumoErrorEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    encodeErrors(
        i, [&] { return std::shared_ptr<moxx::ShapeIterator>(moxx::InitialShapeIterator::create(context, i)); },
        [&](std::vector<std::shared_ptr<moxx::AssetError>>& assetErrors) {
            const std::shared_ptr<moxx::LumoErrorIterator> shapes = moxx::LumoErrorIterator::create(context, i);
            // Called here because the list is read through LumoErrorIterator, while the caller
            // gets back only a ShapeIterator. One iterator thus supplies both the asset errors and
            // the shapes.
            shapes->getAssetErrors(assetErrors);
            return std::shared_ptr<moxx::ShapeIterator>(shapes);
        });
}

void LumoPrintEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    encodePrints(
        i, [&] { return std::shared_ptr<moxx::ShapeIterator>(moxx::InitialShapeIterator::create(context, i)); },
        [&] { return std::shared_ptr<moxx::ShapeIterator>(moxx::LumoPrintIterator::create(context, i)); });
}

void LumoReportEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    encodeReports(i,
                  [&] { return std::shared_ptr<moxx::ShapeIterator>(moxx::LumoReportIterator::create(context, i)); });
}

void AttributeEvalEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    encodeAttributes(
        i, [&] { return std::shared_ptr<moxx::ShapeIterator>(moxx::InitialShapeIterator::create(context, i)); },
        &AttributeEvalEncoder::readStoreAttributes);
}

void AttributeEvalEncoder::readStoreAttributes(const moxx::Shape& view, const AttributeSink& sink) {
    const ShapeImpl& impl = ShapeImpl::of(view);
    const DerivationContext& context = impl.getDerivationContext();
    // Holding a shared pointer keeps the compiled rule alive for the whole loop, whatever the sink
    // does meanwhile.
    const std::shared_ptr<LBC> lbc = context.lbc;
    const AttributeStore& store = context.attributeStore;
    const AttributeStore::AttrIndexSetPtr set = impl.getCoreShape().attrIndexSet;
    std::vector<std::wstring> keys;
    {
        // The inner scope releases the lock before the loop, which takes it again for each key. No
        // lock is held while the sink runs, so a slow host callback does not hold up the store.
        const auto shared = store.lockShared();
        store.getAttributeTable().collectNames(keys);
    }
    for (const std::wstring& key : keys) {
        // The compiled rule decides the type, not the store. A stored name whose code lies outside
        // 1 to 6 is skipped silently, whereas a declared one without a value throws below.
        const std::int32_t code = lbc->getAttributeTypeCode(key);
        if (code < 1 || code > 6)
            continue;
        // Declared outside the locked scope so that the value outlives the lock and can be handed
        // to the sink afterwards.
        AttributeValue value;
        bool found = false;
        {
            const auto shared = store.lockShared();
            // Looked up anew for each key, since the lock was released after the names were copied
            // and an index from then might no longer fit.
            const std::int32_t index = store.getAttributeTable().findIndex(key);
            const util::Version& version = lbc->compilerVersion;
            switch (code) {
            case 1: {
                bool b = false;
                found = store.getBool(set, index, key, version, b);
                value = b;
                break;
            }
            case 2: {
                double d = 0.0;
                found = store.getFloat(set, index, key, version, d);
                value = d;
                break;
            }
            case 3: {
                AttributeStore::StringPtr s;
                found = store.getString(set, index, key, version, s) && s != nullptr;
                // The text is copied into the variant, while the array cases below hand on the
                // shared pointer.
                value = found ? *s : std::wstring();
                break;
            }
            case 4: {
                AttributeStore::BoolArrayPtr a;
                // A null array counts as not found, because reportAttribute dereferences the
                // pointer without a check of its own.
                found = store.getBoolArray(set, index, key, version, a) && a != nullptr;
                value = a;
                break;
            }
            case 5: {
                AttributeStore::FloatArrayPtr a;
                found = store.getFloatArray(set, index, key, version, a) && a != nullptr;
                value = a;
                break;
            }
            // Only code 6 gets here, as the range check above lets through nothing but 1 to 6.
            default: {
                AttributeStore::StringArrayPtr a;
                found = store.getStringArray(set, index, key, version, a) && a != nullptr;
                value = a;
                break;
            }
            }
        }
        // Ends the whole read at the first such key. Attributes already handed to the sink stay
        // reported, and within encodeAttributes the errorHandling option decides whether the
        // exception goes further.
        if (!found)
            throw std::runtime_error("Invalid attr key " + util::StringUtils::toOSNarrow(key));
        sink(key, code, value);
    }
}

namespace moxx {

std::shared_ptr<ReportingStrategy> LeafShapeReportingStrategy::create(GenerateContext& context,
                                                                      std::uint64_t initialShapeIndex,
                                                                      std::shared_ptr<ReportsAccumulator> accumulator) {
    const auto index = static_cast<std::size_t>(initialShapeIndex);
    const auto leaves = LeafIterator::create(context, index);
    // Breadth first: every parent comes before its children.
    const auto allShapes = BreadthFirstIterator::create(context, index);
    // The iterators are passed by reference, without a share in their ownership, so the walk has
    // to finish inside this call.
    return ReportingStrategyWalks::collectLeafShapeReports(*leaves, *allShapes, std::move(accumulator));
}

std::shared_ptr<ReportingStrategy> AllShapesReportingStrategy::create(GenerateContext& context,
                                                                      std::uint64_t initialShapeIndex,
                                                                      std::shared_ptr<ReportsAccumulator> accumulator) {
    // Draws on the same kind of iterator as the single-shape strategy below; only the walk that
    // consumes it differs.
    const auto shapes = LumoReportIterator::create(context, static_cast<std::size_t>(initialShapeIndex));
    return ReportingStrategyWalks::collectAllShapesReports(*shapes, std::move(accumulator));
}

std::shared_ptr<ReportingStrategy>
SingleShapeReportingStrategy::create(GenerateContext& context, std::uint64_t initialShapeIndex,
                                     std::shared_ptr<ReportsAccumulator> accumulator) {
    const auto shapes = LumoReportIterator::create(context, static_cast<std::size_t>(initialShapeIndex));
    return ReportingStrategyWalks::collectSingleShapeReports(*shapes, std::move(accumulator));
}

} // namespace moxx
