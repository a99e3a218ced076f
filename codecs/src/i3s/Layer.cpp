#include "i3s/Layer.h"

#include "i3s/Store.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <stdexcept>

namespace i3s {

namespace {

// Every layer builds its node tree with the weight-balanced R-tree.
constexpr std::int32_t RTREE_KIND = 2;

} // namespace

std::string documentsUnavailableText(const std::string& layerName) {
    return "I3S scene layer documents are not available yet (layer '" + layerName + "')";
}

TreeNode* PendingStoreTree::build() {
    throw std::runtime_error(documentsUnavailableText(store.getLayer()->getName()));
}

Store::Store(CoordinateSystem* coordinateSystem, Layer* layer, std::uint32_t maxDepth, std::int32_t)
    : maxDepth(maxDepth), id(boost::uuids::random_generator()()), layer(layer), coordinateSystem(coordinateSystem),
      tree(std::make_unique<PendingStoreTree>(*this)) {}

Layer::Layer(std::string name, std::uint64_t index, std::uint32_t maxDepth, CoordinateSystem* coordinateSystem)
    : version(boost::uuids::to_string(boost::uuids::random_generator()())), name(std::move(name)), index(index),
      capabilities{"View"}, store(std::make_shared<Store>(coordinateSystem, this, maxDepth, RTREE_KIND)) {}

Layer::~Layer() = default;

void Layer::serialize(Writer&) {
    throw std::runtime_error(documentsUnavailableText(name));
}

void Layer::writeJson(JsonWriter&, Writer&, ReportList&) {
    throw std::runtime_error(documentsUnavailableText(name));
}

} // namespace i3s
