/*
 * Parses user-supplied JSON text into documents kept by section name, and later replays the
 * members of one into a writer. Parsing has to come before injecting; a section without a block
 * writes nothing.
 */
#include "vistel/JSONInjector.h"

#include "moxx/LogFormatter.h"
#include "vistel/VistelAttributes.h"

#include <rapidjson/error/en.h>

#include <vector>

void JSONInjector::parseBlocks(const mox::AttributeMap* options, const std::wstring& key) {
    std::vector<std::wstring> items;
    if (!vistel::readStringArray(options, key, items) || items.size() % 2 != 0)
        return;
    for (std::size_t i = 0; i < items.size(); i += 2) {
        const std::string name = vistel::utf8(items[i]);
        const std::string text = vistel::utf8(items[i + 1]);
        auto document = std::make_unique<rapidjson::Document>();
        document->Parse(text.c_str(), text.size());
        if (document->HasParseError()) {
            moxx::LogWarning("parsing error(s) detected: %1%") % rapidjson::GetParseError_En(document->GetParseError());
            continue;
        }
        if (!document->IsObject() && !document->IsArray()) {
            moxx::LogWarning("parsing error(s) detected: %1%") % "the root is neither an object nor an array";
            continue;
        }
        // Reached only by text that parsed, so a broken later block leaves an earlier one of the
        // same name in place.
        blocks[name] = std::move(document);
    }
}

void JSONInjector::inject(VistelWriter& writer, const std::string& section) const {
    const auto found = blocks.find(section);
    if (found == blocks.end())
        return;
    const rapidjson::Document& block = *found->second;
    if (!block.IsObject()) {
        moxx::LogWarning("ignoring injected block '%1%': its root is not an object") % section;
        return;
    }
    // Only keys and values are sent, without the block's own braces, so the caller must have an
    // object open in the writer. Keys already written there are not checked for duplicates.
    for (auto member = block.MemberBegin(); member != block.MemberEnd(); ++member) {
        writer.Key(member->name.GetString(), member->name.GetStringLength());
        member->value.Accept(writer);
    }
}
