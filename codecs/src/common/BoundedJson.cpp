/*
 * Feeds the JSON library's event parser into its own value builder, with a depth count wrapped
 * round the start and end events. The two overloads differ in their input and in whether text
 * after the value is accepted.
 */
#include "common/BoundedJson.h"

#include <string>

namespace common {

namespace {

// The library's own value builder, counting open arrays and objects.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

public:
    // The true lets the base class throw on syntax errors, which is why parseBoundedJson can
    // ignore the result of sax_parse.
    DepthLimitedBuilder(nlohmann::json& root, std::size_t maxDepth) : Base(root, true), maxDepth(maxDepth) {}

    bool start_object(std::size_t elements) {
        enter();
        return Base::start_object(elements);
    }
    bool end_object() {
        --depth;
        return Base::end_object();
    }
    bool start_array(std::size_t elements) {
        enter();
        return Base::start_array(elements);
    }
    bool end_array() {
        --depth;
        return Base::end_array();
    }

private:
    // Counts before the base class opens the container: with maxDepth 2, the text "[[[" throws at
    // the third bracket, when two arrays exist. Plain values add no depth.
    void enter() {
        if (++depth > maxDepth)
            throw JsonTooDeep(maxDepth);
    }

    std::size_t maxDepth;
    std::size_t depth = 0;
};

} // namespace

JsonTooDeep::JsonTooDeep(std::size_t limit)
    : std::runtime_error("JSON nested deeper than " + std::to_string(limit) + " levels") {}

nlohmann::json parseBoundedJson(std::istream& stream, std::size_t maxDepth) {
    nlohmann::json value;
    DepthLimitedBuilder builder(value, maxDepth);
    nlohmann::json::sax_parse(stream, &builder, nlohmann::json::input_format_t::json, false);
    return value;
}

nlohmann::json parseBoundedJson(const std::uint8_t* first, const std::uint8_t* last, std::size_t maxDepth) {
    nlohmann::json value;
    DepthLimitedBuilder builder(value, maxDepth);
    nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
    return value;
}

} // namespace common
