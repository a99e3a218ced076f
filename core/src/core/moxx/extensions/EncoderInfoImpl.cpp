#include "core/moxx/extensions/EncoderInfoImpl.h"

#include "attributes/AttributablePayload.h"
#include "attributes/AttributeMapImpl.h"
#include "core/moxx/extensions/DescriptionXML.h"
#include "core/moxx/extensions/OptionStatesImpl.h"
#include "mox/AttributeMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"
#include "util/common/StringUtils.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

const wchar_t* nonEmptyText(const std::wstring& text, mox::Status* status) {
    setStatus(status, text.empty() ? mox::STATUS_ILLEGAL_VALUE : mox::STATUS_OK);
    return text.c_str();
}

EncoderInfoImpl::MapPtr emptyMap() {
    const BuilderPtr builder(mox::AttributeMapBuilder::create());
    return EncoderInfoImpl::MapPtr(builder->createAttributeMap());
}

// A new map with the entries of map.
EncoderInfoImpl::MapPtr copyMap(const mox::AttributeMap* map) {
    const BuilderPtr builder(mox::AttributeMapBuilder::createFromAttributeMap(map));
    return EncoderInfoImpl::MapPtr(builder->createAttributeMap());
}

std::vector<std::wstring> keysOf(const mox::Attributable& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    return std::vector<std::wstring>(keys, keys + count);
}

// Ordered by code unit.
std::set<std::wstring> keySetOf(const mox::Attributable& map) {
    const std::vector<std::wstring> keys = keysOf(map);
    return std::set<std::wstring>(keys.begin(), keys.end());
}

// For each key of the states in order, a string entry under the key and suffix holding the
// state's name.
void writeStates(const moxx::OptionStates& states, mox::AttributeMapBuilder& builder, const std::wstring& suffix) {
    for (const std::wstring* key : states.getKeys())
        builder.setString((*key + suffix).c_str(), optionStateName(states.getState(*key)));
}

std::shared_ptr<moxx::OptionStates> statesFor(const mox::AttributeMap& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    return std::make_shared<OptionStatesImpl>(keys, count);
}

std::shared_ptr<moxx::OptionStates> copyStates(const moxx::OptionStates& states) {
    if (const auto* own = dynamic_cast<const OptionStatesImpl*>(&states))
        return std::make_shared<OptionStatesImpl>(*own);
    // States of another implementation: rebuilt key by key.
    std::vector<const wchar_t*> keys;
    for (const std::wstring* key : states.getKeys())
        keys.push_back(key->c_str());
    auto copy = std::make_shared<OptionStatesImpl>(keys.data(), keys.size());
    for (const std::wstring* key : states.getKeys())
        copy->setState(*key, states.getState(*key));
    return copy;
}

void writeAnnotationBlock(std::ostream& out, const mox::Attributable& map,
                          const std::map<std::wstring, EncoderInfoImpl::AnnotationList>& annotations) {
    out << "<annotations>\n";
    for (const std::wstring& key : keysOf(map)) {
        const auto entry = annotations.find(key);
        if (entry == annotations.end())
            continue;
        out << "\t<annotations key=\"" << util::StringUtils::toUTF8(key) << "\">\n";
        for (const auto& annotation : entry->second) {
            out << "\t\t<annotation name=\"" << util::StringUtils::toUTF8(annotation->name) << "\"><arguments>";
            for (const AnnotationArgumentImpl& argument : annotation->arguments)
                argument.writeXML(out);
            out << "</arguments></annotation>\n";
        }
        out << "\t</annotations>\n";
    }
    out << "</annotations>\n";
}

} // namespace

bool hasEncoderAttributePrefix(const std::wstring& key) {
    return key.compare(0, ENCODER_ATTRIBUTE_PREFIX.size(), ENCODER_ATTRIBUTE_PREFIX) == 0;
}

EncoderInfoImpl::EncoderInfoImpl()
    : defaultOptions(emptyMap()), optionStates(std::make_shared<OptionStatesImpl>(nullptr, 0)),
      initialShapeAttributes(emptyMap()) {}

EncoderInfoImpl::EncoderInfoImpl(const EncoderInfoImpl& other)
    : mox::EncoderInfo(other), defaultOptions(copyMap(other.defaultOptions.get())), optionStates(other.optionStates),
      type(other.type), id(other.id), name(other.name), description(other.description), extensions(other.extensions),
      merit(other.merit), validator(other.validator),
      initialShapeAttributes(copyMap(other.initialShapeAttributes.get())), icons(other.icons) {
    for (const auto& [key, list] : other.annotations) {
        AnnotationList& copies = annotations[key];
        for (const auto& annotation : list)
            copies.push_back(std::make_unique<AnnotationImpl>(*annotation));
    }
}

EncoderInfoImpl::~EncoderInfoImpl() = default;

void EncoderInfoImpl::setDefaultOptions(const mox::AttributeMap* options) {
    if (options == nullptr)
        throw std::invalid_argument("default options must not be null");
    defaultOptions = MapPtr(options);
    for (const std::wstring& key : keysOf(*options)) {
        if (hasEncoderAttributePrefix(key)) {
            moxx::LogError("encoder option key '%s' must not start with %s") % key % ENCODER_ATTRIBUTE_PREFIX;
            throw moxx::StatusException(mox::STATUS_KEY_NOT_SUPPORTED);
        }
    }
    optionStates = statesFor(*options);
    if (validator) {
        BuilderPtr builder(mox::AttributeMapBuilder::createFromAttributeMap(options));
        MapPtr snapshot(builder->createAttributeMap());
        validator->validate(snapshot, builder, optionStates);
    }
}

bool EncoderInfoImpl::checkOptionKeys(const mox::AttributeMap* options) const {
    if (options == nullptr)
        return false;
    const std::set<std::wstring> given = keySetOf(*options);
    const std::set<std::wstring> expected = keySetOf(*defaultOptions);
    if (given == expected)
        return true;
    moxx::LogDebug("Encoder option keys do not match required key set!");
    moxx::LogDebug("Expected keys:");
    for (const std::wstring& key : expected)
        moxx::LogDebug("%s") % key;
    moxx::LogDebug("Current keys:");
    for (const std::wstring& key : given)
        moxx::LogDebug("%s") % key;
    return false;
}

mox::Status EncoderInfoImpl::createValidatedOptionsAndStates(const mox::AttributeMap* options,
                                                             const mox::AttributeMap** validatedOptions,
                                                             const mox::AttributeMap** statesOut) const {
    if (validatedOptions == nullptr)
        return mox::STATUS_ILLEGAL_VALUE;
    try {
        if (!defaultOptions)
            return mox::STATUS_NOT_INITIALIZED;
        BuilderPtr result;
        if (options == nullptr) {
            result = BuilderPtr(mox::AttributeMapBuilder::createFromAttributeMap(defaultOptions.get()));
        } else {
            const std::set<std::wstring> defaults = keySetOf(*defaultOptions);
            const std::set<std::wstring> given = keySetOf(*options);
            result = BuilderPtr(mox::AttributeMapBuilder::create());
            // Given values keep the type they were given in; unknown keys are dropped.
            for (const std::wstring& key : given)
                if (defaults.count(key) != 0)
                    copyAttributeByType(key.c_str(), *options, *result);
            for (const std::wstring& key : defaults)
                if (given.count(key) == 0)
                    copyAttributeByType(key.c_str(), *defaultOptions, *result);
        }
        std::shared_ptr<moxx::OptionStates> states = copyStates(*optionStates);
        if (validator) {
            MapPtr snapshot(result->createAttributeMap());
            validator->validate(snapshot, result, states);
        }
        mox::Status status = mox::STATUS_OK;
        *validatedOptions = result->createAttributeMap(&status);
        if (status != mox::STATUS_OK)
            return status;
        if (statesOut == nullptr)
            return mox::STATUS_OK;
        const BuilderPtr stateBuilder(mox::AttributeMapBuilder::create());
        writeStates(*states, *stateBuilder, L"");
        *statesOut = stateBuilder->createAttributeMap(&status);
        return status;
    } catch (...) {
        return util::translateException("EncoderInfoImpl::createValidatedOptionsAndStates");
    }
}

std::string EncoderInfoImpl::writeXML() const {
    using util::XMLUtils::writeElement;
    std::ostringstream out;
    out << "<EncoderInfo>";
    writeElement(out, "ID", id);
    out << "\n\t<Type>" << DescriptionXML::contentTypeTag(type) << "</Type>";
    writeElement(out, "Name", name);
    writeElement(out, "Description", description);
    writeElement(out, "Extensions", extensions.toString());
    out << "\n\t<Merit>" << DescriptionXML::meritText(merit) << "</Merit>";
    for (const std::string& icon : icons.getStrings())
        out << "\n\t<Icon>" << icon << "</Icon>";

    out << "\n<InitialShapeAttributes>\n";
    writeAttributableXML(out, *initialShapeAttributes);
    writeAnnotationBlock(out, *initialShapeAttributes, annotations);
    out << "\n</InitialShapeAttributes>\n";

    out << "\n<DefaultOptions>\n";
    const BuilderPtr withStates(mox::AttributeMapBuilder::createFromAttributeMap(defaultOptions.get()));
    writeStates(*optionStates, *withStates, L"_state");
    const MapPtr optionsAndStates(withStates->createAttributeMap());
    writeAttributableXML(out, *optionsAndStates);
    writeAnnotationBlock(out, *defaultOptions, annotations);
    out << "\n</DefaultOptions>\n";
    out << "</EncoderInfo>";
    return out.str();
}

char* EncoderInfoImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        return util::deliverString(writeXML(), buffer, capacity, status);
    } catch (...) {
        util::translateException("EncoderInfoImpl::toXML", status);
        return buffer;
    }
}

const wchar_t* EncoderInfoImpl::getID(mox::Status* status) const {
    return nonEmptyText(id, status);
}

const wchar_t* EncoderInfoImpl::getName(mox::Status* status) const {
    return nonEmptyText(name, status);
}

const wchar_t* EncoderInfoImpl::getDescription(mox::Status* status) const {
    return nonEmptyText(description, status);
}

mox::Attributable::PrimitiveType EncoderInfoImpl::getKeyType(const wchar_t* key, mox::Status* status) const {
    const mox::AttributeMap& map = hasEncoderAttributePrefix(key) ? *initialShapeAttributes : *defaultOptions;
    return map.getType(key, status);
}

mox::ContentType EncoderInfoImpl::getType(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return type;
}

const wchar_t* EncoderInfoImpl::getExtensions(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return extensions.toString().c_str();
}

double EncoderInfoImpl::getMerit(mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return merit;
}

const char* const* EncoderInfoImpl::getIcons(std::size_t* count, mox::Status* status) const {
    if (count == nullptr) {
        setStatus(status, mox::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, mox::STATUS_OK);
    *count = icons.size();
    return icons.data();
}

const wchar_t* const* EncoderInfoImpl::getDefaultOptionKeys(std::size_t* count, mox::Status* status) const {
    return defaultOptions->getKeys(count, status);
}

const wchar_t* const* EncoderInfoImpl::getInitialShapeAttributeKeys(std::size_t* count, mox::Status* status) const {
    return initialShapeAttributes->getKeys(count, status);
}

std::size_t EncoderInfoImpl::getAnnotationCount(const wchar_t* key, mox::Status* status) const {
    const auto entry = annotations.find(key);
    if (entry == annotations.end()) {
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return 0;
    }
    setStatus(status, mox::STATUS_OK);
    return entry->second.size();
}

const mox::Annotation* EncoderInfoImpl::getAnnotation(const wchar_t* key, std::size_t index,
                                                      mox::Status* status) const {
    const auto entry = annotations.find(key);
    if (entry == annotations.end()) {
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return nullptr;
    }
    if (index >= entry->second.size()) {
        setStatus(status, mox::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, mox::STATUS_OK);
    return entry->second[index].get();
}
