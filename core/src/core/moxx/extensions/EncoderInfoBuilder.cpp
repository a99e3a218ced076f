/*
 * Collects the description of an encoder and the annotations of its options. EncoderInfoBuilder
 * fills one EncoderInfoImpl and gives out copies of it; AnnotationBuilder gathers a name and
 * arguments and makes annotations from them. Objects passed in by pointer for annotations change
 * owner, so the code takes care to release them on its failure paths. Default options and initial
 * shape attributes must be in place before addAnnotation, which checks its key against both.
 */
#include "moxx/EncoderInfoBuilder.h"

#include "core/moxx/extensions/EncoderInfoImpl.h"
#include "mox/AttributeMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <stdexcept>

namespace {

// A copy of any annotation argument, read through its public face.
AnnotationArgumentImpl copyArgument(const mox::AnnotationArgument& argument) {
    // All three values are copied whatever the type is; the type tells which of them is meant.
    AnnotationArgumentImpl copy;
    copy.type = argument.getType();
    copy.key = argument.getKey();
    copy.boolValue = argument.getBool();
    copy.floatValue = argument.getFloat();
    copy.stringValue = argument.getString();
    return copy;
}

// Takes ownership of the annotation: this library's own is kept, any other is copied and
// released.
std::unique_ptr<AnnotationImpl> adoptAnnotation(mox::Annotation* annotation) {
    // The cast also decides the cost: an own annotation moves into the unique_ptr without any copy
    // of its arguments.
    if (auto* own = dynamic_cast<AnnotationImpl*>(annotation))
        return std::unique_ptr<AnnotationImpl>(own);
    auto copy = std::make_unique<AnnotationImpl>();
    copy->name = annotation->getName();
    for (std::size_t i = 0; i < annotation->getArgumentCount(); ++i)
        copy->arguments.push_back(copyArgument(*annotation->getArgument(i)));
    // Released last, since the name and arguments were read from it up to here.
    annotation->destroy();
    return copy;
}

// The value fields keep their defaults; the three helpers below each set the one that fits the
// type.
AnnotationArgumentImpl makeArgument(mox::RuleValueType type, const std::wstring& key) {
    AnnotationArgumentImpl argument;
    argument.type = type;
    argument.key = key;
    return argument;
}

AnnotationArgumentImpl stringArgument(const std::wstring& key, const std::wstring& value) {
    AnnotationArgumentImpl argument = makeArgument(mox::RVT_STRING, key);
    argument.stringValue = value;
    return argument;
}

AnnotationArgumentImpl floatArgument(const std::wstring& key, double value) {
    AnnotationArgumentImpl argument = makeArgument(mox::RVT_FLOAT, key);
    argument.floatValue = value;
    return argument;
}

AnnotationArgumentImpl boolArgument(const std::wstring& key, bool value) {
    AnnotationArgumentImpl argument = makeArgument(mox::RVT_BOOL, key);
    argument.boolValue = value;
    return argument;
}

} // namespace

namespace moxx {

EncoderInfoBuilder::EncoderInfoBuilder() : info(new EncoderInfoImpl()) {}

EncoderInfoBuilder::~EncoderInfoBuilder() {
    delete info;
}

// Leaves the builder filled, so further calls give further independent copies. The caller owns the
// result, and the string parameter is not used.
mox::EncoderInfo* EncoderInfoBuilder::create(std::wstring*) const {
    return new EncoderInfoImpl(*info);
}

mox::EncoderInfo* EncoderInfoBuilder::createAndReset(std::wstring*) {
    // Both objects are made before the old one is deleted. If either allocation throws, the
    // builder still holds its description.
    auto copy = std::make_unique<EncoderInfoImpl>(*info);
    auto fresh = std::make_unique<EncoderInfoImpl>();
    delete info;
    info = fresh.release();
    return copy.release();
}

void EncoderInfoBuilder::setType(mox::ContentType type) {
    info->type = type;
}

void EncoderInfoBuilder::setID(const std::wstring& id) {
    if (&id != &info->id)
        info->id = id;
}

void EncoderInfoBuilder::setName(const std::wstring& name) {
    if (&name != &info->name)
        info->name = name;
}

void EncoderInfoBuilder::setDescription(const std::wstring& description) {
    if (&description != &info->description)
        info->description = description;
}

void EncoderInfoBuilder::setExtension(const std::wstring& extension) {
    info->extensions = FileExtensions(extension);
}

void EncoderInfoBuilder::setExtensions(const FileExtensions& extensions) {
    info->extensions = extensions;
}

void EncoderInfoBuilder::setMerit(double merit) {
    info->merit = merit;
}

// Null leaves the icon set earlier in place; it does not clear it.
void EncoderInfoBuilder::setIcon(const char* icon) {
    if (icon != nullptr)
        info->icons.assign(icon);
}

void EncoderInfoBuilder::setDefaultOptions(const mox::AttributeMap* defaultOptions) {
    info->setDefaultOptions(defaultOptions);
}

void EncoderInfoBuilder::setValidator(std::shared_ptr<EncodeOptionsValidator> validator) {
    info->validator = std::move(validator);
}

// A null map is refused before anything changes.
void EncoderInfoBuilder::setInitialShapeAttributes(const mox::AttributeMap* attributes) {
    if (attributes == nullptr)
        throw std::invalid_argument("initial shape attributes must not be null");
    // The map is stored before its keys are checked, so it belongs to the description even when a
    // key is refused below.
    info->initialShapeAttributes = EncoderInfoImpl::MapPtr(attributes);
    std::size_t count = 0;
    const wchar_t* const* keys = attributes->getKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        // The first key without the prefix is logged and ends the check; later keys are not looked
        // at.
        if (!hasEncoderAttributePrefix(keys[i])) {
            LogError("initial shape attribute key '%s' must start with %s") % keys[i] % ENCODER_ATTRIBUTE_PREFIX;
            throw StatusException(mox::STATUS_KEY_NOT_SUPPORTED);
        }
    }
}

// Takes ownership of the annotation in every case, and appends, so one key can carry several
// annotations, even of the same name.
void EncoderInfoBuilder::addAnnotation(const std::wstring& key, mox::Annotation* annotation) {
    // Adopted before the checks, so that both throws below release it.
    std::unique_ptr<AnnotationImpl> owned = annotation != nullptr ? adoptAnnotation(annotation) : nullptr;
    // The key is checked before the null test: a null annotation for an unknown key is reported as
    // an unknown key.
    if (!info->defaultOptions->hasKey(key.c_str()) && !info->initialShapeAttributes->hasKey(key.c_str()))
        throw std::invalid_argument("cannot annotate key '" + util::StringUtils::toOSNarrow(key) +
                                    "', it was not found in the options nor in the initial shape attributes.");
    if (!owned)
        throw std::invalid_argument("annotation must not be null");
    info->annotations[key].push_back(std::move(owned));
}

AnnotationBuilder::AnnotationBuilder() = default;

// Arguments still held belong to the builder; annotations already made have copies and are
// unaffected.
AnnotationBuilder::~AnnotationBuilder() {
    for (mox::AnnotationArgument* argument : arguments)
        argument->destroy();
}

// Copies the arguments, so the builder stays filled and can make the same annotation again.
mox::Annotation* AnnotationBuilder::create(std::wstring*) const {
    auto annotation = std::make_unique<AnnotationImpl>();
    annotation->name = name;
    for (const mox::AnnotationArgument* argument : arguments)
        annotation->arguments.push_back(copyArgument(*argument));
    return annotation.release();
}

mox::Annotation* AnnotationBuilder::createAndReset(std::wstring* warnings) {
    // Made first: if create throws, the name and arguments are still there.
    mox::Annotation* annotation = create(warnings);
    name.clear();
    for (mox::AnnotationArgument* argument : arguments)
        argument->destroy();
    // The loop has destroyed the arguments, so the pointers must go too, or the destructor would
    // destroy them a second time.
    arguments.clear();
    return annotation;
}

void AnnotationBuilder::setName(const std::wstring& newName) {
    name = newName;
}

// Takes ownership; null is ignored.
void AnnotationBuilder::addArgument(mox::AnnotationArgument* argument) {
    if (argument == nullptr)
        return;
    try {
        arguments.push_back(argument);
    } catch (...) {
        // When the list can't grow, the argument has no other owner left, so it is destroyed
        // before the exception passes on.
        argument->destroy();
        throw;
    }
}

// This and the next two wrap the value in a new argument of the matching type, which addArgument
// then owns.
void AnnotationBuilder::addString(const std::wstring& key, const std::wstring& value) {
    addArgument(new AnnotationArgumentImpl(stringArgument(key, value)));
}

void AnnotationBuilder::addFloat(const std::wstring& key, double value) {
    addArgument(new AnnotationArgumentImpl(floatArgument(key, value)));
}

void AnnotationBuilder::addBool(const std::wstring& key, bool value) {
    addArgument(new AnnotationArgumentImpl(boolArgument(key, value)));
}

// The static forms bypass the builder's name and arguments; the caller owns the result until it
// passes it on, for example to addAnnotation.
mox::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name) {
    return new AnnotationImpl(name, std::vector<AnnotationArgumentImpl>{});
}

mox::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                     const std::wstring& value) {
    return new AnnotationImpl(name, stringArgument(key, value));
}

// Keeps wide literals away from the bool overload, which they would otherwise prefer to
// std::wstring; null becomes an empty string.
mox::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                     const wchar_t* value) {
    return createAnnotation(name, key, std::wstring(value != nullptr ? value : L""));
}

mox::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key, double value) {
    return new AnnotationImpl(name, floatArgument(key, value));
}

mox::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key, bool value) {
    return new AnnotationImpl(name, boolArgument(key, value));
}

} // namespace moxx
