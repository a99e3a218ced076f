// The text form of the rule assembler (testsupport/LBCAssembler.md).
#include "Bytes.h"
#include "Text.h"

#include <functional>
#include <memory>

namespace testsupport::lbc {

using namespace detail;

namespace {

LumoArgument argumentOf(const std::string& token, int line) {
    LumoArgument a;
    std::string rest = token;
    const std::size_t colon = token.find(':');
    const std::size_t equals = token.find('=');
    if (equals != std::string::npos && colon != std::string::npos && equals < colon) {
        a.key = token.substr(0, equals);
        rest = token.substr(equals + 1);
    }
    if (rest.size() < 2 || rest[1] != ':' || (rest[0] != 'b' && rest[0] != 'f' && rest[0] != 's'))
        fail(line, "annotation arguments are [KEY=]b:VALUE, f:VALUE or s:VALUE: " + token);
    a.type = rest[0];
    const std::string value = rest.substr(2);
    if (a.type == 'b') {
        if (value != "true" && value != "false" && value != "1" && value != "0")
            fail(line, "a bool argument is true or false: " + token);
        a.boolValue = value == "true" || value == "1";
    } else if (a.type == 'f') {
        a.floatValue = numberOf(value, line);
    } else {
        a.stringValue = textOf(value, line);
    }
    return a;
}

// The annotation directives shared by the file and its members; false when the line is none.
bool annotationDirective(const Line& line, const std::function<void(LumoAnnotation)>& add) {
    const auto& t = line.tokens;
    const std::string& d = t[0];
    auto need = [&](std::size_t low, std::size_t high) {
        if (t.size() - 1 < low || t.size() - 1 > high)
            fail(line.number, d + ": wrong number of operands");
    };
    if (d == "annotation") {
        need(1, 1000);
        LumoAnnotation a{textOf(t[1], line.number), {}, {}};
        for (std::size_t i = 2; i < t.size(); ++i)
            a.arguments.push_back(argumentOf(t[i], line.number));
        add(a);
    } else if (d == "is-attribute") {
        need(0, 0);
        add(lumo::attribute());
    } else if (d == "is-rule") {
        need(0, 0);
        add(lumo::rule());
    } else if (d == "startrule") {
        need(0, 0);
        add(lumo::startRule());
    } else if (d == "order") {
        need(1, 1);
        add(lumo::order(numberOf(t[1], line.number)));
    } else if (d == "group") {
        need(1, 1000);
        std::vector<std::string> names;
        for (std::size_t i = 1; i + 1 < t.size(); ++i)
            names.push_back(textOf(t[i], line.number));
        add(lumo::group(names, numberOf(t.back(), line.number)));
    } else if (d == "compiler-version") {
        need(1, 2);
        add(lumo::version(textOf(t[1], line.number), t.size() > 2 ? textOf(t[2], line.number) : ""));
    } else if (d == "import") {
        if (t.size() < 3 || t.size() % 2 == 0)
            fail(line.number, "import PREFIX PATH [PREFIX PATH...]");
        std::vector<std::pair<std::string, std::string>> pairs;
        for (std::size_t i = 1; i + 1 < t.size(); i += 2)
            pairs.emplace_back(textOf(t[i], line.number), textOf(t[i + 1], line.number));
        add(lumo::imports(pairs));
    } else {
        return false;
    }
    return true;
}

RawAttribute rawAttributeOf(ClassFile& file, const Line& line) {
    const auto& t = line.tokens;
    if (t.size() < 2)
        fail(line.number, t[0] + " NAME [length=N] [nameindex=N] BODY...");
    RawAttribute a{textOf(t[1], line.number), {}, std::nullopt, std::nullopt};
    std::size_t i = 2;
    for (; i < t.size(); ++i) {
        if (t[i].rfind("length=", 0) == 0)
            a.declaredLength = integerOf(t[i].substr(7), line.number);
        else if (t[i].rfind("nameindex=", 0) == 0)
            a.nameIndex = static_cast<std::uint16_t>(integerOf(t[i].substr(10), line.number));
        else
            break;
    }
    a.body = bodyOf(file, t, i, line.number);
    return a;
}

// "field|method FLAGS... NAME DESCRIPTOR": flags default to public static.
Member& memberOf(ClassFile& file, const Line& line) {
    const auto& t = line.tokens;
    if (t.size() < 3)
        fail(line.number, t[0] + " [FLAGS...] NAME DESCRIPTOR");
    const std::vector<std::string> words(t.begin() + 1, t.end() - 2);
    const std::uint16_t flags = words.empty() ? 0x0009 : flagsOf(words, line.number);
    const std::string name = textOf(t[t.size() - 2], line.number);
    const std::string descriptor = textOf(t.back(), line.number);
    return t[0] == "field" ? file.addField(name, descriptor, flags) : file.addMethod(name, descriptor, flags);
}

class Parser {
public:
    ClassFile run(const std::string& text) {
        const std::vector<Line> lines = splitLines(text);
        std::size_t i = 0;
        if (!lines.empty() && lines[0].tokens[0] == "class") {
            if (lines[0].tokens.size() != 2)
                fail(lines[0].number, "class NAME");
            file = std::make_unique<ClassFile>(textOf(lines[0].tokens[1], lines[0].number));
            i = 1;
        } else {
            file = std::make_unique<ClassFile>();
        }
        for (; i < lines.size(); ++i)
            i = classLine(lines, i);
        return std::move(*file);
    }

private:
    std::size_t classLine(const std::vector<Line>& lines, std::size_t i) {
        const Line& line = lines[i];
        const auto& t = line.tokens;
        const std::string& d = t[0];
        ClassFile& f = *file;
        auto need = [&](std::size_t count) {
            if (t.size() - 1 != count)
                fail(line.number, d + " takes " + std::to_string(count) + " operand(s)");
        };
        if (d == "field" || d == "method")
            return memberBlock(lines, i, memberOf(f, line));
        if (annotationDirective(line, [&](LumoAnnotation a) { f.annotate(std::move(a)); }))
            return i;
        if (d == "class") {
            fail(line.number, "class must be the first line");
        } else if (d == "version") {
            need(2);
            f.majorVersion = static_cast<std::uint16_t>(integerOf(t[1], line.number));
            f.minorVersion = static_cast<std::uint16_t>(integerOf(t[2], line.number));
        } else if (d == "magic") {
            need(1);
            f.magic = static_cast<std::uint32_t>(integerOf(t[1], line.number));
        } else if (d == "flags") {
            f.accessFlags = flagsOf({t.begin() + 1, t.end()}, line.number);
        } else if (d == "super") {
            need(1);
            f.superName = textOf(t[1], line.number);
        } else if (d == "interface") {
            need(1);
            f.interfaces.push_back(textOf(t[1], line.number));
        } else if (d == "pool") {
            poolDirective(line);
        } else if (d == "pool_count") {
            need(1);
            f.poolCountOverride = static_cast<std::uint16_t>(integerOf(t[1], line.number));
        } else if (d == "this_class") {
            need(1);
            f.thisClassOverride = static_cast<std::uint16_t>(integerOf(t[1], line.number));
        } else if (d == "super_class") {
            need(1);
            f.superClassOverride = static_cast<std::uint16_t>(integerOf(t[1], line.number));
        } else if (d == "attribute") {
            f.addAttribute(rawAttributeOf(f, line));
        } else if (d == "annotations-last") {
            need(0);
            f.annotationsFirst = false;
        } else if (d == "patch") {
            if (t.size() < 3)
                fail(line.number, "patch OFFSET HEX...");
            Patch patch{static_cast<std::size_t>(integerOf(t[1], line.number)), {}};
            for (std::size_t k = 2; k < t.size(); ++k)
                putBytes(patch.bytes, hexOf(t[k], line.number));
            f.patches.push_back(patch);
        } else if (d == "truncate") {
            need(1);
            f.truncateTo = static_cast<std::size_t>(integerOf(t[1], line.number));
        } else if (d == "append") {
            for (std::size_t k = 1; k < t.size(); ++k)
                putBytes(f.trailing, hexOf(t[k], line.number));
        } else {
            fail(line.number, "unknown directive " + d);
        }
        return i;
    }

    void poolDirective(const Line& line) {
        const auto& t = line.tokens;
        ConstantPoolBuilder& pool = file->pool();
        if (t.size() < 2)
            fail(line.number, "pool OPERAND | pool unicode HEX... | pool raw HEX... | pool raw2 HEX...");
        if (t[1] == "unicode" || t[1] == "raw" || t[1] == "raw2") {
            std::vector<std::uint8_t> bytes;
            for (std::size_t k = 2; k < t.size(); ++k)
                putBytes(bytes, hexOf(t[k], line.number));
            if (t[1] == "unicode")
                pool.unicode(bytes);
            else
                pool.raw(bytes, t[1] == "raw" ? 1 : 2);
            return;
        }
        if (t.size() != 2)
            fail(line.number, "pool takes one operand");
        poolOperand(*file, t[1], line.number);
    }

    std::size_t memberBlock(const std::vector<Line>& lines, std::size_t i, Member& member) {
        const bool method = lines[i].tokens[0] == "method";
        for (++i; i < lines.size(); ++i) {
            const Line& line = lines[i];
            const auto& t = line.tokens;
            const std::string& d = t[0];
            auto need = [&](std::size_t count) {
                if (t.size() - 1 != count)
                    fail(line.number, d + " takes " + std::to_string(count) + " operand(s)");
            };
            auto onlyMethods = [&] {
                if (!method)
                    fail(line.number, d + " belongs to a method");
            };
            if (d == "end") {
                need(0);
                return i;
            }
            if (annotationDirective(line, [&](LumoAnnotation a) { member.annotate(std::move(a)); }))
                continue;
            if (d == "attribute") {
                member.addAttribute(rawAttributeOf(*file, line));
            } else if (d == "constant") {
                need(1);
                std::vector<std::uint8_t> body;
                putU2(body, constantOperand(*file, t[1], false, line.number));
                member.addAttribute({"ConstantValue", body, std::nullopt, std::nullopt});
            } else if (d == "code") {
                onlyMethods();
                need(0);
                std::vector<Line> code;
                for (++i; i < lines.size() && !(lines[i].tokens.size() == 1 && lines[i].tokens[0] == "end"); ++i)
                    code.push_back(lines[i]);
                if (i >= lines.size())
                    fail(line.number, "code without end");
                assembleCodeLines(*file, member.body(), code);
            } else if (d == "stack") {
                onlyMethods();
                need(1);
                member.body().maxStack = static_cast<int>(integerOf(t[1], line.number));
            } else if (d == "maxlocals") {
                onlyMethods();
                need(1);
                member.body().maxLocals = static_cast<int>(integerOf(t[1], line.number));
            } else if (d == "params") {
                onlyMethods();
                std::vector<std::string> names;
                for (std::size_t k = 1; k < t.size(); ++k)
                    names.push_back(textOf(t[k], line.number));
                member.body().parameterNames = names;
            } else if (d == "local") {
                onlyMethods();
                if (t.size() != 3 && t.size() != 4)
                    fail(line.number, "local NAME DESCRIPTOR [SLOT]");
                member.body().locals.push_back({textOf(t[1], line.number), textOf(t[2], line.number),
                                                t.size() == 4 ? static_cast<int>(integerOf(t[3], line.number)) : -1});
            } else if (d == "nolvt") {
                onlyMethods();
                need(0);
                member.body().localVariableTable = false;
            } else if (d == "codeattribute") {
                onlyMethods();
                member.body().attributes.push_back(rawAttributeOf(*file, line));
            } else {
                fail(line.number, "unknown directive " + d + " in " + (method ? "method " : "field ") + member.name);
            }
        }
        fail(lines.back().number, (method ? "method " : "field ") + member.name + " without end");
    }

    std::unique_ptr<ClassFile> file;
};

} // namespace

ClassFile parse(const std::string& text) {
    return Parser().run(text);
}

} // namespace testsupport::lbc
