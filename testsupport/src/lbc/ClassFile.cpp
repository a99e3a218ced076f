#include "testsupport/LBCAssembler.h"

#include "Bytes.h"
#include "Text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport::lbc {

using namespace detail;

namespace lumo {

namespace {
LumoArgument stringArgument(const std::string& key, const std::string& value) {
    LumoArgument a;
    a.key = key;
    a.type = 's';
    a.stringValue = value;
    return a;
}
LumoArgument floatArgument(const std::string& key, double value) {
    LumoArgument a;
    a.key = key;
    a.type = 'f';
    a.floatValue = value;
    return a;
}
} // namespace

LumoAnnotation attribute() {
    return {"_$ATTR", {}, {}};
}
LumoAnnotation rule() {
    return {"_$RULE", {}, {}};
}
LumoAnnotation order(double value) {
    return {"$Order", {floatArgument("", value)}, {}};
}

LumoAnnotation group(const std::vector<std::string>& names, double order) {
    LumoAnnotation a{"$Group", {}, {}};
    for (const std::string& name : names)
        a.arguments.push_back(stringArgument("", name));
    a.arguments.push_back(floatArgument("", order));
    return a;
}

LumoAnnotation startRule() {
    return {"$StartRule", {}, {}};
}

LumoAnnotation version(const std::string& lumoc, const std::string& lumo) {
    LumoAnnotation a{"@_VERSION", {stringArgument("lumoc", lumoc)}, {}};
    if (!lumo.empty())
        a.arguments.push_back(stringArgument("lumo", lumo));
    return a;
}

LumoAnnotation imports(const std::vector<std::pair<std::string, std::string>>& prefixAndPath) {
    LumoAnnotation a{"_$IMPORTS", {}, {}};
    for (const auto& [prefix, path] : prefixAndPath) {
        a.arguments.push_back(stringArgument("fullPrefix", prefix));
        a.arguments.push_back(stringArgument("path", path));
    }
    return a;
}

} // namespace lumo

Code& Member::body() {
    if (!code) {
        code.emplace();
        order.push_back(Item::Code);
    }
    return *code;
}

void Member::annotate(LumoAnnotation annotation) {
    if (annotations.empty())
        order.push_back(Item::Annotations);
    annotations.push_back(std::move(annotation));
}

void Member::addAttribute(RawAttribute attribute) {
    attributes.push_back(std::move(attribute));
    order.push_back(Item::Raw);
}

ClassFile::ClassFile(const std::string& className) : className(className) {
    // Utf8 #1 and Class #2: the linker takes #2 as the file's own class.
    constants.utf8(className);
    constants.classRef(className);
}

Member& ClassFile::addField(const std::string& name, const std::string& descriptor, std::uint16_t flags) {
    constants.utf8(name);
    constants.utf8(descriptor);
    fields.push_back({flags, name, descriptor, std::nullopt, {}, {}, {}});
    return fields.back();
}

Member& ClassFile::addMethod(const std::string& name, const std::string& descriptor, std::uint16_t flags) {
    constants.utf8(name);
    constants.utf8(descriptor);
    methods.push_back({flags, name, descriptor, std::nullopt, {}, {}, {}});
    return methods.back();
}

void ClassFile::annotate(LumoAnnotation annotation) {
    annotations.push_back(std::move(annotation));
}

void ClassFile::addAttribute(RawAttribute attribute) {
    attributes.push_back(std::move(attribute));
}

void ClassFile::assembleCode(Member& member, const std::string& instructions) {
    assembleCodeLines(*this, member.body(), splitLines(instructions));
}

namespace {

// Parameter descriptors of a method descriptor, each with its slot width.
std::vector<std::pair<std::string, int>> parameters(const std::string& descriptor) {
    std::vector<std::pair<std::string, int>> out;
    std::size_t p = descriptor.find('(');
    const std::size_t end = descriptor.find(')');
    if (p == std::string::npos || end == std::string::npos)
        return out;
    for (++p; p < end;) {
        const std::size_t start = p;
        while (p < end && descriptor[p] == '[')
            ++p;
        if (p < end && descriptor[p] == 'L') {
            const std::size_t semicolon = descriptor.find(';', p);
            p = semicolon == std::string::npos ? end : semicolon + 1;
        } else {
            ++p;
        }
        const std::string type = descriptor.substr(start, p - start);
        out.emplace_back(type, type == "D" || type == "J" ? 2 : 1);
    }
    return out;
}

int slotWidth(const std::string& descriptor) {
    return descriptor == "D" || descriptor == "J" ? 2 : 1;
}

void putConstant(std::vector<std::uint8_t>& out, ConstantPoolBuilder& pool, const LumoConstant& c) {
    putU1(out, static_cast<std::uint8_t>(c.tag));
    switch (c.tag) {
    case 's': putU2(out, pool.utf8(c.text)); break;
    case 'D': putU2(out, pool.doubleValue(c.number)); break;
    case 'F': putU2(out, pool.floatValue(static_cast<float>(c.number))); break;
    case 'J': putU2(out, pool.longValue(c.integer)); break;
    default: putU2(out, pool.integer(static_cast<std::int32_t>(c.integer))); break;
    }
}

void putPair(std::vector<std::uint8_t>& out, ConstantPoolBuilder& pool, const LumoPair& pair) {
    putU2(out, pool.utf8(pair.name));
    if (!pair.array) {
        if (pair.values.size() != 1)
            throw std::runtime_error("a single-valued annotation pair needs exactly one value");
        putConstant(out, pool, pair.values[0]);
        return;
    }
    putU1(out, '[');
    putU2(out, static_cast<std::uint32_t>(pair.values.size()));
    for (const LumoConstant& c : pair.values)
        putConstant(out, pool, c);
}

std::vector<LumoPair> standardPairs(const LumoAnnotation& a) {
    LumoPair names{"names", true, {}}, types{"types", true, {}}, bvals{"bvals", true, {}}, dvals{"dvals", true, {}},
        svals{"svals", true, {}};
    for (const LumoArgument& arg : a.arguments) {
        names.values.push_back({'s', arg.key, 0, 0});
        types.values.push_back({'C', "", static_cast<unsigned char>(arg.type), 0});
        bvals.values.push_back({'Z', "", arg.boolValue ? 1 : 0, 0});
        dvals.values.push_back({'D', "", 0, arg.floatValue});
        svals.values.push_back({'s', arg.stringValue, 0, 0});
    }
    return {{"name", false, {{'s', a.name, 0, 0}}}, names, types, bvals, dvals, svals};
}

// One RuntimeVisibleAnnotations attribute holding the rule-language annotations.
RawAttribute lumoAttribute(ConstantPoolBuilder& pool, const std::vector<LumoAnnotation>& annotations) {
    std::vector<std::uint8_t> body;
    putU2(body, 1);
    putU2(body, pool.utf8("Lcom/vorn/rx/LumoAnnotations;"));
    putU2(body, 1);
    putU2(body, pool.utf8("value"));
    putU1(body, '[');
    putU2(body, static_cast<std::uint32_t>(annotations.size()));
    for (const LumoAnnotation& a : annotations) {
        putU1(body, '@');
        putU2(body, pool.utf8("Lcom/vorn/rx/LumoAnnotation;"));
        const std::vector<LumoPair> pairs = a.rawPairs.empty() ? standardPairs(a) : a.rawPairs;
        putU2(body, static_cast<std::uint32_t>(pairs.size()));
        for (const LumoPair& pair : pairs)
            putPair(body, pool, pair);
    }
    return {"RuntimeVisibleAnnotations", body, std::nullopt, std::nullopt};
}

void putAttribute(std::vector<std::uint8_t>& out, ConstantPoolBuilder& pool, const RawAttribute& attribute) {
    putU2(out, attribute.nameIndex ? *attribute.nameIndex : pool.utf8(attribute.name));
    putU4(out, static_cast<std::uint32_t>(attribute.declaredLength ? *attribute.declaredLength
                                                                   : static_cast<std::int64_t>(attribute.body.size())));
    putBytes(out, attribute.body);
}

RawAttribute codeAttribute(ConstantPoolBuilder& pool, const Member& method) {
    const Code& code = *method.code;
    std::vector<RawAttribute> nested;
    int slots = 0;
    if (code.localVariableTable) {
        struct Row {
            std::string name, descriptor;
            int slot;
        };
        std::vector<Row> rows;
        const auto params = parameters(method.descriptor);
        if (code.parameterNames && code.parameterNames->size() > params.size())
            throw std::runtime_error("method " + method.name + ": more parameter names than parameters");
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (!code.parameterNames || i < code.parameterNames->size())
                rows.push_back({code.parameterNames ? (*code.parameterNames)[i] : "p" + std::to_string(i),
                                params[i].first, slots});
            slots += params[i].second;
        }
        std::vector<Row> locals;
        int nextSlot = slots;
        for (const LocalVariable& local : code.locals) {
            const int slot = local.slot >= 0 ? local.slot : nextSlot;
            locals.push_back({local.name, local.descriptor, slot});
            nextSlot = std::max(nextSlot, slot + slotWidth(local.descriptor));
        }
        std::stable_sort(locals.begin(), locals.end(), [](const Row& a, const Row& b) { return a.slot < b.slot; });
        rows.insert(rows.end(), locals.begin(), locals.end());
        slots = nextSlot;
        std::vector<std::uint8_t> table;
        putU2(table, static_cast<std::uint32_t>(rows.size()));
        for (const Row& row : rows) {
            putU2(table, 0);
            putU2(table, static_cast<std::uint32_t>(code.bytecode.size()));
            putU2(table, pool.utf8(row.name));
            putU2(table, pool.utf8(row.descriptor));
            putU2(table, static_cast<std::uint32_t>(row.slot));
        }
        nested.push_back({"LocalVariableTable", table, std::nullopt, std::nullopt});
    } else {
        for (const auto& param : parameters(method.descriptor))
            slots += param.second;
    }
    nested.insert(nested.end(), code.attributes.begin(), code.attributes.end());

    std::vector<std::uint8_t> body;
    putU2(body, static_cast<std::uint32_t>(code.maxStack));
    putU2(body, static_cast<std::uint32_t>(code.maxLocals ? *code.maxLocals : slots));
    putU4(body, static_cast<std::uint32_t>(code.bytecode.size()));
    putBytes(body, code.bytecode);
    putU2(body, static_cast<std::uint32_t>(code.exceptions.size()));
    for (const ExceptionRow& row : code.exceptions) {
        putU2(body, row.startPc);
        putU2(body, row.endPc);
        putU2(body, row.handlerPc);
        putU2(body, row.catchType);
    }
    putU2(body, static_cast<std::uint32_t>(nested.size()));
    for (const RawAttribute& attribute : nested)
        putAttribute(body, pool, attribute);
    return {"Code", body, std::nullopt, std::nullopt};
}

void putMember(std::vector<std::uint8_t>& out, ConstantPoolBuilder& pool, const Member& member) {
    putU2(out, member.flags);
    putU2(out, pool.utf8(member.name));
    putU2(out, pool.utf8(member.descriptor));
    std::vector<RawAttribute> attributes;
    std::size_t raw = 0;
    for (Member::Item item : member.order) {
        if (item == Member::Item::Code)
            attributes.push_back(codeAttribute(pool, member));
        else if (item == Member::Item::Annotations)
            attributes.push_back(lumoAttribute(pool, member.annotations));
        else
            attributes.push_back(member.attributes.at(raw++));
    }
    putU2(out, static_cast<std::uint32_t>(attributes.size()));
    for (const RawAttribute& attribute : attributes)
        putAttribute(out, pool, attribute);
}

} // namespace

std::vector<std::uint8_t> ClassFile::bytes() {
    // Everything after the pool first: it may add pool entries.
    std::vector<std::uint8_t> rest;
    putU2(rest, accessFlags);
    putU2(rest, thisClassOverride ? *thisClassOverride : 2);
    putU2(rest, superClassOverride ? *superClassOverride : constants.classRef(superName));
    putU2(rest, static_cast<std::uint32_t>(interfaces.size()));
    for (const std::string& name : interfaces)
        putU2(rest, constants.classRef(name));
    putU2(rest, static_cast<std::uint32_t>(fields.size()));
    for (const Member& field : fields)
        putMember(rest, constants, field);
    putU2(rest, static_cast<std::uint32_t>(methods.size()));
    for (const Member& method : methods)
        putMember(rest, constants, method);
    std::vector<RawAttribute> classAttributes;
    if (!annotations.empty() && annotationsFirst)
        classAttributes.push_back(lumoAttribute(constants, annotations));
    classAttributes.insert(classAttributes.end(), attributes.begin(), attributes.end());
    if (!annotations.empty() && !annotationsFirst)
        classAttributes.push_back(lumoAttribute(constants, annotations));
    putU2(rest, static_cast<std::uint32_t>(classAttributes.size()));
    for (const RawAttribute& attribute : classAttributes)
        putAttribute(rest, constants, attribute);

    std::vector<std::uint8_t> out;
    putU4(out, magic);
    putU2(out, minorVersion);
    putU2(out, majorVersion);
    putU2(out, poolCountOverride ? *poolCountOverride : constants.nextIndex());
    putBytes(out, constants.bytes());
    putBytes(out, rest);
    putBytes(out, trailing);
    for (const Patch& patch : patches) {
        if (patch.offset + patch.bytes.size() > out.size())
            throw std::runtime_error("patch at " + std::to_string(patch.offset) + " beyond the end of the file");
        std::copy(patch.bytes.begin(), patch.bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(patch.offset));
    }
    if (truncateTo) {
        if (*truncateTo > out.size())
            throw std::runtime_error("truncate beyond the end of the file");
        out.resize(*truncateTo);
    }
    return out;
}

void ClassFile::write(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> data = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> assemble(const std::string& text) {
    return parse(text).bytes();
}

std::filesystem::path projectFolder() {
    return MOX_SOURCE_DIR;
}

std::filesystem::path fixtureFolder() {
    return projectFolder() / "testsupport" / "lbc-fixtures";
}

std::vector<std::filesystem::path> fixtureFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(fixtureFolder()))
        if (entry.is_regular_file() && entry.path().extension() == ".lbca")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport::lbc
