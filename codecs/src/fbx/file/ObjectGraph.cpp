/*
 * Turns the records of a parsed document into objects and connections that can be looked up by id.
 * The constructor reads the three top-level sections once, and the queries afterwards only read
 * what it stored. Objects and templates keep pointers to the document's records instead of copies,
 * so properties are still read from the document itself. Connections are stored once in file
 * order, with lists of positions by parent and by child, which is why query results keep that
 * order.
 */
#include "fbx/file/ObjectGraph.h"

namespace fbx {

namespace {

// Binary files write "name\0\x01Class", ASCII files "Class::name".
std::string plainName(const std::string& written, bool binary) {
    if (binary) {
        // The length 2 is given explicitly because the separator starts with a zero byte, at which
        // a plain C string would end. A name without the separator is kept whole.
        const std::size_t separator = written.find(std::string_view("\0\x01", 2));
        return separator == std::string::npos ? written : written.substr(0, separator);
    }
    const std::size_t separator = written.find("::");
    // "Model::Cube" becomes "Cube".
    return separator == std::string::npos ? written : written.substr(separator + 2);
}

// Objects and connections both convert their ids here, so an id written as a negative number still
// matches itself on both sides.
std::uint64_t idOf(const Property& p) {
    return static_cast<std::uint64_t>(p.asInteger());
}

} // namespace

const Record* findPropertyIn(const Record* properties70, std::string_view name) {
    if (properties70 == nullptr)
        return nullptr;
    for (const Record& p : properties70->children)
        if ((p.name == "P" || p.name == "Property") && !p.properties.empty() && p.properties[0].isText() &&
            p.properties[0].text == name)
            return &p;
    return nullptr;
}

ObjectGraph::ObjectGraph(const Document& document) {
    if (const Record* objects = document.find("Objects")) {
        all.reserve(objects->children.size());
        for (const Record& r : objects->children) {
            // Without an integer id no connection could refer to the entry, so it is left out.
            if (r.properties.empty() || !r.properties[0].isInteger())
                continue;
            Object o;
            o.id = idOf(r.properties[0]);
            if (byId.count(o.id) != 0)
                continue; // the first of duplicates wins
            o.className = r.name;
            if (r.properties.size() > 1 && r.properties[1].isText())
                o.name = plainName(r.properties[1].text, document.binary);
            if (r.properties.size() > 2 && r.properties[2].isText())
                o.subclass = r.properties[2].text;
            o.record = &r;
            // The position is taken before the push, when size() is still the index the object is
            // about to get. Storing positions keeps byId independent of where the vector's memory
            // lies.
            byId.emplace(o.id, all.size());
            all.push_back(std::move(o));
        }
    }
    if (const Record* list = document.find("Connections")) {
        for (const Record& c : list->children) {
            if (c.properties.size() < 3 || !c.properties[0].isText() || !c.properties[1].isInteger() ||
                !c.properties[2].isInteger())
                continue;
            const std::string& kind = c.properties[0].text;
            Connection connection{idOf(c.properties[1]), idOf(c.properties[2]), {}};
            // "OP" links an object to a named property and needs that name as a fourth value; "OO"
            // links two objects and leaves the name empty. Other kinds are dropped.
            if (kind == "OP") {
                if (c.properties.size() < 4 || !c.properties[3].isText())
                    continue;
                connection.property = c.properties[3].text;
            } else if (kind != "OO") {
                continue;
            }
            // Both lists must get the position before the connection is appended. The ids are not
            // checked against the objects, since a parent such as the root 0 need not have an
            // entry.
            byParent[connection.parent].push_back(connections.size());
            byChild[connection.child].push_back(connections.size());
            connections.push_back(std::move(connection));
        }
    }
    if (const Record* definitions = document.find("Definitions")) {
        for (const Record& type : definitions->children) {
            if (type.name != "ObjectType" || type.properties.empty() || !type.properties[0].isText())
                continue;
            if (const Record* pattern = type.child("PropertyTemplate"))
                if (const Record* properties = pattern->child("Properties70"))
                    templates.emplace(type.properties[0].text, properties);
        }
    }
}

const Object* ObjectGraph::find(std::uint64_t id) const {
    const auto it = byId.find(id);
    // The pointer leads into the graph's own vector, which does not change after construction, so
    // it lasts as long as the graph does.
    return it == byId.end() ? nullptr : &all[it->second];
}

// The objects at one end of the connections listed for an id, in file order; property
// connections only of that property name, object connections when it is null.
std::vector<const Object*>
ObjectGraph::connected(const std::unordered_map<std::uint64_t, std::vector<std::size_t>>& index, std::uint64_t id,
                       bool towardsChild, const std::string_view* property) const {
    std::vector<const Object*> out;
    const auto it = index.find(id);
    if (it == index.end())
        return out;
    for (const std::size_t i : it->second) {
        const Connection& c = connections[i];
        // A null property selects the connections with an empty name; otherwise the name must
        // match exactly.
        if (property == nullptr ? !c.property.empty() : c.property != *property)
            continue;
        // Ids without an object are skipped here. An object placed directly under the root
        // therefore has no entry for it in parents, although children(0) does list that object.
        if (const Object* o = find(towardsChild ? c.child : c.parent))
            out.push_back(o);
    }
    return out;
}

std::vector<const Object*> ObjectGraph::children(std::uint64_t parent) const {
    return connected(byParent, parent, true, nullptr);
}

std::vector<const Object*> ObjectGraph::parents(std::uint64_t child) const {
    return connected(byChild, child, false, nullptr);
}

std::vector<const Object*> ObjectGraph::propertySources(std::uint64_t parent, std::string_view property) const {
    // Passing the parameter's address is fine because connected uses it only during the call.
    return connected(byParent, parent, true, &property);
}

const Record* ObjectGraph::templateProperties(const std::string& className) const {
    const auto it = templates.find(className);
    return it == templates.end() ? nullptr : it->second;
}

const Record* ObjectGraph::findProperty(const Object& object, std::string_view name) const {
    // The object's own record wins even when it holds no values; the two lists are not merged.
    if (const Record* own = findPropertyIn(object.record->child("Properties70"), name))
        return own;
    return findPropertyIn(templateProperties(object.className), name);
}

std::vector<double> propertyNumbers(const Record& property) {
    std::vector<double> values;
    // The first four entries are name, type, label and flags. A property with 1, 2 and 3 after
    // them gives {1, 2, 3}, and one with four entries or fewer gives an empty list.
    for (std::size_t i = 4; i < property.properties.size(); ++i)
        values.push_back(property.properties[i].asDouble());
    return values;
}

std::string propertyText(const Record& property) {
    if (property.properties.size() > 4 && property.properties[4].isText())
        return property.properties[4].text;
    return {};
}

} // namespace fbx
