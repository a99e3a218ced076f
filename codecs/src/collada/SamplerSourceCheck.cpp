#include "collada/SamplerSourceCheck.h"

#include "collada/MarkupScan.h"

#include <string_view>
#include <utility>
#include <vector>

namespace collada {

namespace {

struct Parameter {
    std::string sid;
    // The sid in any form the loader might read, a prefixed attribute too.
    std::string anySid;
    int scope = 0; // 0: the effect's own parameters, n: those of its n-th profile
    bool surface = false;
    bool sampler = false;
    bool image = false;
    std::string source;
};

// One effect's parameters and the samplers its textures name.
struct Effect {
    std::vector<Parameter> parameters;
    // The samplers the textures name, each with the scope of its texture.
    std::vector<std::pair<std::string, int>> used;
    int scope = 0;
    int profiles = 0;
    int parameter = -1;
    bool inSource = false;

    bool hasSurface(const Parameter& sampler) const {
        for (const Parameter& p : parameters)
            if (p.surface && p.sid == sampler.source && (p.scope == sampler.scope || p.scope == 0))
                return true;
        return false;
    }

    // Whether the loader might find the sampler a texture names: a sampler parameter of the
    // texture's profile or of the effect itself.
    bool mayFindSampler(const std::string& sid, int textureScope) const {
        for (const Parameter& p : parameters)
            if (p.sampler && p.anySid == sid && (p.scope == textureScope || p.scope == 0 || textureScope == 0))
                return true;
        return false;
    }

    // In 1.5 the loader fills a sampler's slot from its image instance alone.
    std::optional<std::string> problem(bool version15) const {
        for (const auto& [sid, textureScope] : used) {
            for (const Parameter& p : parameters)
                if (p.sampler && p.sid == sid && !p.image && (version15 || !hasSurface(p)))
                    return "texture sampler '" + sid + (version15 ? "' names no image" : "' names no surface");
            if (!mayFindSampler(sid, textureScope))
                return "texture sampler '" + sid + "' is not a sampler parameter of its effect or profile";
        }
        return std::nullopt;
    }

    void start(std::string_view name, std::string_view attributes) {
        if (name.substr(0, 8) == "profile_") {
            scope = ++profiles;
        } else if (name == "newparam") {
            // The definitions count only in their plain form, so that a parameter the loader
            // might not see never vouches for a sampler.
            Parameter defined;
            defined.sid = attributeValue(attributes, "sid", false).value_or("");
            defined.anySid = attributeValue(attributes, "sid", true).value_or("");
            defined.scope = scope;
            parameters.push_back(std::move(defined));
            parameter = static_cast<int>(parameters.size()) - 1;
        } else if (name == "texture") {
            if (std::optional<std::string> sid = attributeValue(attributes, "texture", true))
                used.emplace_back(std::move(*sid), scope);
        } else if (parameter >= 0) {
            Parameter& p = parameters[static_cast<std::size_t>(parameter)];
            if (name == "surface")
                p.surface = true;
            else if (name.substr(0, 7) == "sampler")
                p.sampler = true;
            else if (p.sampler && name == "instance_image")
                p.image = true;
            else if (p.sampler && name == "source")
                inSource = true;
        }
    }

    void end(std::string_view name) {
        if (name.substr(0, 8) == "profile_")
            scope = 0;
        else if (name == "newparam")
            parameter = -1;
        else if (name == "source")
            inSource = false;
    }

    void text(std::string_view content) {
        if (inSource && parameter >= 0)
            parameters[static_cast<std::size_t>(parameter)].source += decodeReferences(content, false);
    }
};

class SamplerSources : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        if (name == "COLLADA") {
            const std::optional<std::string> version = attributeValue(attributes, "version", false);
            version15 = version && version->rfind("1.5", 0) == 0;
        }
        if (name == "effect")
            effect.emplace();
        else if (effect)
            effect->start(name, attributes);
    }
    void end(std::string_view name) override {
        if (!effect)
            return;
        if (name != "effect") {
            effect->end(name);
            return;
        }
        if (!found)
            found = effect->problem(version15);
        effect.reset();
    }
    void text(std::string_view content) override {
        if (effect)
            effect->text(content);
    }
    std::optional<std::string> problem() const {
        // An effect the document does not close still reaches the loader's clean-up.
        return found || !effect ? found : effect->problem(version15);
    }

private:
    std::optional<Effect> effect;
    std::optional<std::string> found;
    bool version15 = false;
};

} // namespace

std::optional<std::string> findSamplerSourceProblem(const std::string& document) {
    SamplerSources check;
    scanMarkup(document, check);
    return check.problem();
}

} // namespace collada
