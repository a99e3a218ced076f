#pragma once

// Documents of the COLLADA encoder written from hand-made instances: the encoder is created with
// validated options over memory output callbacks, the state's groups are filled and
// writeDocument writes one document per entry, as encode and finish do after a fetch.

#include "ColladaCheckers.h"
#include "EncoderSupport.h"

#include "collada/encoder/ColladaEncoder.h"
#include "moxx/Reports.h"
#include "moxx/StatusException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace codecstest {

inline const wchar_t* const COLLADA_ENCODER = L"com.vorn.mox.codecs.ColladaEncoder";

inline ColladaInstance placed(const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                              const std::vector<std::shared_ptr<moxx::Material>>& materials,
                              const std::wstring& shapeName = L"shape", std::int32_t prototype = -1,
                              std::vector<double> transformation = moxx::EncodePreparator::IDENTITY,
                              std::shared_ptr<moxx::Reports> reports = {}) {
    const OBJInstance made = instance(meshes, materials);
    return ColladaInstance{made.geometry, made.materials, std::move(transformation),
                           shapeName,     prototype,      std::move(reports)};
}

inline std::vector<InstanceGroup> oneGroup(std::vector<ColladaInstance> instances, const std::string& name = "") {
    return {InstanceGroup{name, std::move(instances)}};
}

struct ColladaDocuments {
    std::vector<Block> blocks;
    std::string error;
    mox::Status status = mox::STATUS_OK;
    // The .dae blocks written into files, in block order.
    std::vector<std::filesystem::path> files;
    std::shared_ptr<testsupport::TempDir> folder = std::make_shared<testsupport::TempDir>();

    const Block& block(const std::wstring& name) const {
        for (const Block& b : blocks)
            if (b.name == name)
                return b;
        static const Block none;
        ADD_FAILURE() << "no block " << narrow(name);
        return none;
    }
};

// Writes each entry as one document; a failure ends the run (its text and status are kept).
inline void writeColladaDocuments(ColladaDocuments& out, const std::vector<std::vector<InstanceGroup>>& documents,
                                  const std::function<void(mox::AttributeMapBuilder&)>& set,
                                  mox::SimpleOutputCallbacks& callbacks, moxx::EncodeTasks* tasks = nullptr) {
    const MapPtr options = encoderOptions(COLLADA_ENCODER, set);
    const auto encoder = createEncoder(COLLADA_ENCODER, options, &callbacks);
    auto& collada = dynamic_cast<ColladaEncoder&>(*encoder);
    collada.beginExport();
    collada.state()->tasks = tasks;
    try {
        for (const auto& groups : documents) {
            collada.state()->groups = groups;
            const std::string name = groups.empty() ? std::string() : groups.front().name;
            collada.writeDocument(&name);
        }
    } catch (const moxx::StatusException& e) {
        out.status = e.getStatus();
        out.error = e.what();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
}

// With tasks, the writers run their pieces through them.
inline ColladaDocuments colladaDocuments(const std::vector<std::vector<InstanceGroup>>& documents,
                                         const std::function<void(mox::AttributeMapBuilder&)>& set = {},
                                         moxx::EncodeTasks* tasks = nullptr) {
    ColladaDocuments out;
    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    writeColladaDocuments(out, documents, set, *memory, tasks);
    out.blocks = blocksOf(*memory);
    memory->destroy();
    for (const Block& b : out.blocks) {
        const auto file = out.folder->path() / narrow(b.name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << b.bytes;
        if (b.name.ends_with(L".dae"))
            out.files.push_back(file);
    }
    return out;
}

} // namespace codecstest
