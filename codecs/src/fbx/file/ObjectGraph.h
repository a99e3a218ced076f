#pragma once

#include "fbx/file/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The objects of an FBX document and their connections: each "Objects" entry with its class,
// id, name and subclass; "Connections" in file order; typed properties from the object's
// "Properties70", else its class's template in "Definitions".
namespace fbx {

struct Object {
    std::uint64_t id = 0;
    std::string className; // the record name: "Model", "Geometry", "Material", ...
    std::string name;      // without the class part of the written name
    std::string subclass;  // the third property: "Mesh", "Null", "LodGroup", ...
    const Record* record = nullptr;
};

struct Connection {
    std::uint64_t child = 0;
    std::uint64_t parent = 0;
    std::string property; // empty for object-to-object connections
};

class ObjectGraph {
public:
    // The document must outlive the graph.
    explicit ObjectGraph(const Document& document);

    const Object* find(std::uint64_t id) const;
    const std::vector<Object>& objects() const { return all; }
    // Objects connected to parent (object to object), in connection order; unknown ids are left
    // out. Id 0 is the scene root.
    std::vector<const Object*> children(std::uint64_t parent) const;
    // Objects that child is connected to (object to object), in connection order.
    std::vector<const Object*> parents(std::uint64_t child) const;
    // Objects connected to parent's property of that name.
    std::vector<const Object*> propertySources(std::uint64_t parent, std::string_view property) const;

    // The "P" record of a property: the object's own, else its class template's; null when
    // neither has one. Names match exactly.
    const Record* findProperty(const Object& object, std::string_view name) const;
    // Every object-to-object and object-to-property connection, in file order, unknown ids too.
    const std::vector<Connection>& allConnections() const { return connections; }

private:
    const Record* templateProperties(const std::string& className) const;
    std::vector<const Object*> connected(const std::unordered_map<std::uint64_t, std::vector<std::size_t>>& index,
                                         std::uint64_t id, bool towardsChild, const std::string_view* property) const;

    std::vector<Object> all;
    std::unordered_map<std::uint64_t, std::size_t> byId;
    std::vector<Connection> connections;
    // Positions in connections, in file order, by parent and by child id.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byParent, byChild;
    std::unordered_map<std::string, const Record*> templates; // class name -> Properties70
};

// The "P" record of that name in a "Properties70" list (which may be null).
const Record* findPropertyIn(const Record* properties70, std::string_view name);
// A property's values after its name, type, label and flags, as numbers (0 for texts).
std::vector<double> propertyNumbers(const Record& property);
// The property's first value as text (empty when it has none or it is no text).
std::string propertyText(const Record& property);

} // namespace fbx
