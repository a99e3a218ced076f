/*
 * Answers a host's requests on a finished shape tree. A text key selects the operation, and an
 * untyped address supplies the object that it reads from or fills.
 */
#include "generate/HostRequests.h"

#include "core/moxx/shapeview/ShapeTreeRecords.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeExtractor.h"

#include <stdexcept>
#include <string>

void extractShapeTree(const ShapeTree& tree, ShapeTreeExtraction& target) {
    ShapeTreeExtractor extractor(target);
    extractor.prepare(tree);
    extractor.extract(tree);
}

// Collected in a local list first, so names keeps its old content if the collection throws.
void extractAttributesUsage(const ShapeTree& tree, std::vector<std::wstring>& names) {
    std::vector<std::wstring> read;
    tree.getReadAttributeNames(read);
    names = std::move(read);
}

// The address carries no type, so the key alone decides the cast: with "/TF/extractShapeTree" it
// must point to a ShapeTreeExtraction. The key has to match in full, and an unknown one throws
// before the address is used.
void runHostRequest(const wchar_t* prefix, void* address, const ShapeTree& tree) {
    const std::wstring key = prefix;
    if (key == L"/TF/addShapeTreeToRenderer")
        addShapeTreeToRenderer(tree, *static_cast<TreeRenderRequest*>(address));
    else if (key == L"/TF/addShapesToRenderer")
        addShapesToRenderer(tree, *static_cast<DecorationRenderRequest*>(address));
    else if (key == L"/TF/extractShapeTree")
        extractShapeTree(tree, *static_cast<ShapeTreeExtraction*>(address));
    else if (key == L"/TF/extractAttributesUsage")
        extractAttributesUsage(tree, *static_cast<std::vector<std::wstring>*>(address));
    else
        throw std::logic_error("runHostRequest: no request for this key");
}

TreeRenderRequest::~TreeRenderRequest() = default;
DecorationRenderRequest::~DecorationRenderRequest() = default;
