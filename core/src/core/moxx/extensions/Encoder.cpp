/*
 * Holds the default behaviour of encoders and the part of encoder factories that answers from a
 * description. An encoder keeps its id, options and callbacks, and its generic init, encode and
 * finish do no work beyond a log warning. A factory takes ownership of the description passed to
 * its constructor, reads its answers from it, hands out copies and deletes it at the end.
 */
#include "moxx/Encoder.h"

#include "core/moxx/extensions/EncoderInfoImpl.h"
#include "moxx/LogFormatter.h"

#include <stdexcept>

namespace moxx {

Encoder::Encoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : id(id), options(options), callbacks(callbacks) {}

Encoder::~Encoder() = default;

Extension::ExtensionType Encoder::getExtensionType() const {
    return ET_ENCODER;
}

// The generic bodies only warn: an encoder that reaches them lacks its own.
void Encoder::init(GenerateContext&) {
    LogWarning("detected call to generic moxx::Encoder::init()!");
}

// Unlike the other generic bodies this one is a real default: an encoder without checks of its own
// accepts every initial shape.
bool Encoder::validate(GenerateContext&, std::size_t) const {
    return true;
}

void Encoder::encode(const std::vector<std::shared_ptr<Content>>&) {
    LogWarning("detected call to generic  moxx::Encoder::encode()!");
}

void Encoder::encode(GenerateContext&, std::size_t) {
    LogWarning("detected call to generic moxx:: Encoder::encode()!");
}

void Encoder::finish(GenerateContext&) {
    LogWarning("detected call to generic  moxx::Encoder::finish()!");
}

// The typed encoders differ from Encoder only in the fixed content type that they answer.
#define MOX_TYPED_ENCODER(Class, Type)                                                                                 \
    Class::Class(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)                  \
        : Encoder(id, options, callbacks) {}                                                                           \
    Class::~Class() = default;                                                                                         \
    mox::ContentType Class::getContentType() const {                                                                   \
        return Type;                                                                                                   \
    }

MOX_TYPED_ENCODER(GeometryEncoder, mox::CT_GEOMETRY)
MOX_TYPED_ENCODER(MaterialEncoder, mox::CT_MATERIAL)
MOX_TYPED_ENCODER(TextureEncoder, mox::CT_TEXTURE)

#undef MOX_TYPED_ENCODER

namespace {

// Takes over the description, but only accepts this library's own class, because the factory reads
// its fields directly.
const EncoderInfoImpl* ownInfo(const mox::EncoderInfo* info) {
    const auto* own = dynamic_cast<const EncoderInfoImpl*>(info);
    if (own == nullptr) {
        // The factory's destructor won't run when its constructor throws, so a foreign description
        // must be released here. Null has nothing to release and ends in the same exception.
        if (info != nullptr)
            info->destroy();
        throw std::invalid_argument("encoder information must be made by an EncoderInfoBuilder");
    }
    return own;
}

} // namespace

EncoderFactory::EncoderFactory(const mox::EncoderInfo* info) : info(ownInfo(info)) {}

EncoderFactory::~EncoderFactory() {
    delete info;
}

const std::wstring& EncoderFactory::getID() const {
    return info->id;
}

const std::wstring& EncoderFactory::getName() const {
    return info->name;
}

const std::wstring& EncoderFactory::getDescription() const {
    return info->description;
}

mox::ContentType EncoderFactory::getContentType() const {
    return info->type;
}

Extension::ExtensionType EncoderFactory::getExtensionType() const {
    return Extension::ET_ENCODER;
}

// The URI plays no part in the choice of an encoder here, so the answer is the same for any URI,
// even a null one.
bool EncoderFactory::canHandleURI(std::shared_ptr<URI>) const {
    return true;
}

// The caller owns the copy; the factory goes on using its own.
mox::EncoderInfo* EncoderFactory::createEncoderInfo() const {
    return new EncoderInfoImpl(*info);
}

// The check is left to the description, which holds the default options.
bool EncoderFactory::checkOptionKeys(const mox::AttributeMap* options) const {
    return info->checkOptionKeys(options);
}

// Encoders need options and callbacks, which this form can't take, so it refuses at run time.
Extension* EncoderFactory::create() {
    throw std::runtime_error("Illegal call to moxx::Extension::create() method. Use the public create(...) instead.");
}

} // namespace moxx
