/*
 * Rewrites textures that name an image id into textures that name a generated sampler parameter.
 * The image ids come from parsing library_images alone; library_effects is then parsed, searched
 * for such textures, changed as a tree and printed back over its old range. Each early return
 * happens before the document is touched, so a result of zero means the text is unchanged.
 */
#include "collada/TextureReferenceRepair.h"

#include "collada/MarkupScan.h"

#include "moxx/LogFormatter.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <tinyxml2.h>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace collada {

// For the tag "a", the text "x<a>b</a>" gives start 1 and an end tag at 5 that is 4 long, hence
// the range [1, 9).
std::optional<std::pair<std::size_t, std::size_t>> findElementRange(const std::string& text, const std::string& tag) {
    const std::size_t start = text.find("<" + tag + ">");
    if (start == std::string::npos)
        return std::nullopt;
    // An end tag before the start (in a comment, say) must not give an inverted range.
    const std::string endTag = "</" + tag + ">";
    const std::size_t end = text.find(endTag, start);
    if (end == std::string::npos)
        return std::nullopt;
    return std::make_pair(start, end + endTag.size());
}

namespace {

tinyxml2::XMLElement* newElement(tinyxml2::XMLDocument& doc, const char* name) {
    return doc.NewElement(name);
}

// Where the new parameters go: after the profile's leading asset and image children, which the
// 1.4.1 schema wants before any newparam.
tinyxml2::XMLElement* insertionPoint(tinyxml2::XMLElement& profile) {
    // Stays null when the first child is neither asset nor image, which tells the caller to insert
    // at the very front.
    tinyxml2::XMLElement* after = nullptr;
    for (tinyxml2::XMLElement* child = profile.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "asset") != 0 && std::strcmp(child->Name(), "image") != 0)
            break;
        after = child;
    }
    return after;
}

// Each call inserts directly behind the leading children, so a later parameter lands above an
// earlier one.
void insertParameter(tinyxml2::XMLElement& profile, tinyxml2::XMLElement* parameter) {
    if (tinyxml2::XMLElement* after = insertionPoint(profile))
        profile.InsertAfterChild(after, parameter);
    else
        profile.InsertFirstChild(parameter);
}

// Whether the root declares version 1.5, whose samplers name their image themselves: the loader
// leaves a 1.4 sampler over a surface without an image and follows it.
bool isVersion15(const std::string& document) {
    const std::size_t root = document.find("<COLLADA");
    const std::size_t end = root == std::string::npos ? root : document.find('>', root);
    if (end == std::string::npos)
        return false;
    // The 8 skips "<COLLADA", leaving just the attribute text. rfind from position 0 is a prefix
    // test: "1.5.0" passes, "1.4.1" does not.
    const std::optional<std::string> version =
        attributeValue(std::string_view(document).substr(root + 8, end - root - 8), "version", false);
    return version && version->rfind("1.5", 0) == 0;
}

// Both pointers belong to the XMLDocument and last only until it is parsed again or destroyed.
struct Repair {
    tinyxml2::XMLElement* texture;
    tinyxml2::XMLElement* profile;
};

// Walks the siblings and, by recursion, their children in document order. It only records what to
// change, so the tree stays as it is during the walk. The profile is shared by reference across
// the recursion and must start as null; textures met before any profile_COMMON are passed over.
void collectRepairs(tinyxml2::XMLElement* element, const std::unordered_set<std::string>& imageIds,
                    tinyxml2::XMLElement*& profile, std::vector<Repair>& repairs) {
    for (; element; element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), "profile_COMMON") == 0)
            profile = element;
        if (std::strcmp(element->Name(), "texture") == 0 && profile) {
            const char* name = element->Attribute("texture");
            // A texture whose name is not an image id, such as one already naming a sampler, is
            // left alone.
            if (name && imageIds.count(name))
                repairs.push_back({element, profile});
        }
        collectRepairs(element->FirstChildElement(), imageIds, profile, repairs);
    }
}

} // namespace

std::size_t repairTextureReferences(std::string& document) {
    const auto imagesRange = findElementRange(document, "library_images");
    if (!imagesRange)
        return 0;
    // Used for both fragments in turn: the second Parse discards the first tree, which is why the
    // ids are copied into strings.
    tinyxml2::XMLDocument doc;
    if (doc.Parse(document.data() + imagesRange->first, imagesRange->second - imagesRange->first) !=
        tinyxml2::XML_SUCCESS)
        return 0;
    std::unordered_set<std::string> imageIds;
    for (tinyxml2::XMLElement* image = doc.FirstChildElement() ? doc.FirstChildElement()->FirstChildElement("image")
                                                               : nullptr;
         image; image = image->NextSiblingElement("image"))
        if (const char* id = image->Attribute("id"))
            imageIds.insert(id);
    if (imageIds.empty())
        return 0;

    const auto effectsRange = findElementRange(document, "library_effects");
    if (!effectsRange)
        return 0;
    if (doc.Parse(document.data() + effectsRange->first, effectsRange->second - effectsRange->first) !=
        tinyxml2::XML_SUCCESS)
        return 0;
    std::vector<Repair> repairs;
    tinyxml2::XMLElement* profile = nullptr;
    collectRepairs(doc.FirstChildElement(), imageIds, profile, repairs);
    if (repairs.empty())
        return 0;

    // Reads the platform's cryptographic source; failures end the decode.
    boost::uuids::random_generator generate;
    // Taken from the full text, because the parsed fragment does not include the root element.
    const bool version15 = isVersion15(document);
    // For a 1.4 texture naming "wood" and an id _U, the profile gains a surface _U-surface whose
    // init_from is wood and a sampler _U-sampler whose source is _U-surface, and the texture then
    // names _U-sampler. Every texture gets its own id, so two textures of one image do not clash.
    for (const Repair& repair : repairs) {
        // A sid is an NCName, which must not start with the digit a UUID may start with.
        const std::string id = "_" + boost::uuids::to_string(generate());
        const std::string samplerSid = id + "-sampler";
        const std::string surfaceSid = id + "-surface";
        // Copied now, because the attribute it comes from is overwritten at the end of this pass.
        const std::string imageId = repair.texture->Attribute("texture");

        tinyxml2::XMLElement* sampler = newElement(doc, "newparam");
        sampler->SetAttribute("sid", samplerSid.c_str());
        tinyxml2::XMLElement* sampler2D = newElement(doc, "sampler2D");
        if (version15) {
            tinyxml2::XMLElement* image = newElement(doc, "instance_image");
            // In 1.5 the image is referred to by URL, so its id needs the leading "#"; init_from
            // below takes the bare id.
            image->SetAttribute("url", ("#" + imageId).c_str());
            sampler2D->InsertEndChild(image);
        } else {
            tinyxml2::XMLElement* source = newElement(doc, "source");
            source->SetText(surfaceSid.c_str());
            sampler2D->InsertEndChild(source);
        }
        sampler->InsertEndChild(sampler2D);
        insertParameter(*repair.profile, sampler);

        // Inserted after the sampler and so placed above it: the surface is defined before the
        // sampler that names it.
        if (!version15) {
            tinyxml2::XMLElement* surface = newElement(doc, "newparam");
            surface->SetAttribute("sid", surfaceSid.c_str());
            tinyxml2::XMLElement* surfaceBody = newElement(doc, "surface");
            surfaceBody->SetAttribute("type", "2D");
            tinyxml2::XMLElement* initFrom = newElement(doc, "init_from");
            initFrom->SetText(imageId.c_str());
            surfaceBody->InsertEndChild(initFrom);
            surface->InsertEndChild(surfaceBody);
            insertParameter(*repair.profile, surface);
        }

        repair.texture->SetAttribute("texture", samplerSid.c_str());
    }

    // The document has not changed since effectsRange was found, so its offsets still hold. The
    // whole fragment is printed anew, so white space may change around untouched elements too.
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // The printer's size counts its terminating zero.
    document.replace(effectsRange->first, effectsRange->second - effectsRange->first, printer.CStr(),
                     static_cast<std::size_t>(printer.CStrSize() - 1));
    moxx::LogWarning("collada decoder: recovered from %d <texture> schema violations.") %
        static_cast<int>(repairs.size());
    return repairs.size();
}

} // namespace collada
