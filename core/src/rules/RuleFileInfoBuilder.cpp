#include "rules/RuleFileInfoBuilder.h"

#include "rules/ClassInfo.h"
#include "rules/TypeDescriptors.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const LUMO_ANNOTATIONS = "Lcom/vorn/rx/LumoAnnotations;";

std::wstring wide(const std::string& text) {
    return util::StringUtils::fromUTF8(text);
}

std::string entryText(const ConstantPoolEntry* entry) {
    return entry != nullptr ? entry->valueText() : std::string();
}

const AttributeRuntimeVisibleAnnotations* firstVisibleAnnotations(const std::vector<std::unique_ptr<Attribute>>& list) {
    for (const auto& attribute : list)
        if (const auto* annotations = dynamic_cast<const AttributeRuntimeVisibleAnnotations*>(attribute.get()))
            return annotations;
    return nullptr;
}

bool isLumoAnnotations(const AnnotationInfo& annotation) {
    return annotation.pool->valueTextAt(annotation.type_index) == LUMO_ANNOTATIONS;
}

// The nested annotations held by the array of the first pair.
std::vector<const AnnotationInfo*> nestedAnnotations(const AnnotationInfo& annotation) {
    std::vector<const AnnotationInfo*> nested;
    if (annotation.element_value_pairs.empty())
        return nested;
    for (const auto& value : annotation.element_value_pairs.front()->values)
        if (value->tag == '@' && value->annotation)
            nested.push_back(value->annotation.get());
    return nested;
}

std::string pairName(const ElementValue& pair) {
    return pair.pool->valueTextAt(pair.element_name_index);
}
std::string constantText(const ElementValue& value) {
    return entryText(value.pool->at(value.const_value_index));
}

// "_$ATTR", "_$RULE" or another value of the first pair named "name" that marks an entry.
enum class Marker { None, Attribute, Rule };

Marker markerOf(const AnnotationInfo& nested) {
    for (const auto& pair : nested.element_value_pairs) {
        if (pairName(*pair) != "name")
            continue;
        const std::string value = constantText(*pair);
        if (value == "_$ATTR")
            return Marker::Attribute;
        if (value == "_$RULE")
            return Marker::Rule;
    }
    return Marker::None;
}

// Doubles in a total order, so that NaN orders cannot break the sort.
int compareDoubles(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

void fillEntry(EntryImpl& entry, const MethodInfo& method, const AnnotationInfo& lumo) {
    const ConstantPool& pool = *method.owner->constant_pool;

    std::wstring name = wide(pool.valueTextAt(method.name_index));
    const std::size_t first = name.find(L'$');
    if (first != std::wstring::npos)
        std::replace(name.begin() + static_cast<std::ptrdiff_t>(first) + 1, name.end(), L'$', L'.');
    entry.name = name;

    const AttributeCode* code = method.code();
    const AttributeLocalVariableTable* lvt = code != nullptr ? code->localVariableTable : nullptr;
    std::vector<RuleValueType> types;
    const int count = countDescriptorParameters(pool.valueTextAt(method.descriptor_index), &types);
    entry.returnType = types[0];
    entry.parameters.assign(static_cast<std::size_t>(count), ParameterImpl());
    for (int i = 0; i < count; ++i) {
        ParameterImpl& parameter = entry.parameters[static_cast<std::size_t>(i)];
        parameter.type = types[static_cast<std::size_t>(i) + 1];
        if (lvt != nullptr && static_cast<std::size_t>(i) < lvt->localVariableTable.size())
            parameter.name = wide(pool.valueTextAt(lvt->localVariableTable[static_cast<std::size_t>(i)].name_index));
        else
            parameter.name = L"param" + std::to_wstring(i);
    }

    for (const AnnotationInfo* nested : nestedAnnotations(lumo)) {
        entry.annotations.emplace_back();
        readAnnotation(entry.annotations.back(), *nested);
    }

    entry.order = -static_cast<double>(count);
    for (const AnnotationImpl& annotation : entry.annotations) {
        const auto& arguments = annotation.arguments;
        if (annotation.name == L"$Order" && !arguments.empty() && arguments.front().type == mox::RVT_FLOAT) {
            entry.order = arguments.front().floatValue;
        } else if (annotation.name == L"$Group" && !arguments.empty() && arguments.back().type == mox::RVT_FLOAT) {
            entry.groupOrder = arguments.back().floatValue;
            entry.group.clear();
            for (std::size_t k = 0; k + 1 < arguments.size(); ++k)
                if (arguments[k].type == mox::RVT_STRING)
                    entry.group += arguments[k].stringValue;
        } else if (annotation.name == L"$StartRule" && arguments.empty()) {
            entry.order += 1000000;
        }
    }
}

} // namespace

void readAnnotation(AnnotationImpl& out, const AnnotationInfo& nested) {
    for (const auto& pair : nested.element_value_pairs) {
        const std::string name = pairName(*pair);
        if (name == "name") {
            out.name = wide(constantText(*pair));
            continue;
        }
        if (name != "types" && name != "names" && name != "bvals" && name != "dvals" && name != "svals")
            continue;
        const auto& values = pair->values;
        if (out.arguments.empty())
            out.arguments.assign(values.size(), AnnotationArgumentImpl());
        const std::size_t n = std::min(out.arguments.size(), values.size());
        for (std::size_t k = 0; k < n; ++k) {
            AnnotationArgumentImpl& argument = out.arguments[k];
            const ConstantPoolEntry* c = pair->pool->at(values[k]->const_value_index);
            if (name == "types") {
                const auto* code = dynamic_cast<const CPEInteger*>(c);
                const std::int32_t type = code != nullptr ? code->value : 0;
                argument.type = type == 'b'   ? mox::RVT_BOOL
                                : type == 'f' ? mox::RVT_FLOAT
                                : type == 's' ? mox::RVT_STRING
                                              : mox::RVT_UNKNOWN;
            } else if (name == "names") {
                argument.key = wide(entryText(c));
            } else if (name == "bvals") {
                const auto* value = dynamic_cast<const CPEInteger*>(c);
                argument.boolValue = value != nullptr && value->value != 0;
            } else if (name == "dvals") {
                const auto* value = dynamic_cast<const CPEDouble*>(c);
                argument.floatValue = value != nullptr ? value->value : 0.0;
            } else if (const auto* text = dynamic_cast<const CPEUtf8*>(c)) {
                argument.stringValue = wide(text->value);
            }
        }
    }
}

int compareEntries(const EntryImpl& a, const EntryImpl& b) {
    if (int c = compareDoubles(a.groupOrder, b.groupOrder))
        return c;
    if (int c = a.group.compare(b.group))
        return c < 0 ? -1 : 1;
    if (int c = compareDoubles(a.order, b.order))
        return c;
    const int c = a.name.compare(b.name);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

RuleFileInfoPtr buildRuleFileInfo(const ClassInfo& classInfo) {
    RuleFileInfoPtr info(new RuleFileInfoImpl());

    if (const auto* fileAnnotations = firstVisibleAnnotations(classInfo.attributes)) {
        for (const auto& annotation : fileAnnotations->annotations) {
            if (!isLumoAnnotations(*annotation))
                continue;
            std::vector<AnnotationImpl> list;
            for (const AnnotationInfo* nested : nestedAnnotations(*annotation)) {
                list.emplace_back();
                readAnnotation(list.back(), *nested);
            }
            info->annotations = std::move(list);
        }
    }

    std::size_t attributeCount = 0, ruleCount = 0;
    for (const auto& method : classInfo.methods) {
        const auto* annotations = firstVisibleAnnotations(method->attributes);
        if (annotations == nullptr)
            continue;
        for (const auto& annotation : annotations->annotations) {
            if (!isLumoAnnotations(*annotation))
                continue;
            for (const AnnotationInfo* nested : nestedAnnotations(*annotation)) {
                for (const auto& pair : nested->element_value_pairs) {
                    if (pairName(*pair) != "name")
                        continue;
                    const std::string value = constantText(*pair);
                    attributeCount += value == "_$ATTR" ? 1 : 0;
                    ruleCount += value == "_$RULE" ? 1 : 0;
                }
            }
        }
    }
    info->attributes.resize(attributeCount);
    info->rules.resize(ruleCount);

    std::size_t nextAttribute = 0, nextRule = 0;
    for (const auto& method : classInfo.methods) {
        const auto* annotations = firstVisibleAnnotations(method->attributes);
        if (annotations == nullptr)
            continue;
        const AnnotationInfo* lumo = nullptr;
        for (const auto& annotation : annotations->annotations) {
            if (isLumoAnnotations(*annotation)) {
                lumo = annotation.get();
                break;
            }
        }
        if (lumo == nullptr)
            continue;
        EntryImpl* entry = nullptr;
        for (const AnnotationInfo* nested : nestedAnnotations(*lumo)) {
            const Marker marker = markerOf(*nested);
            if (marker == Marker::Attribute && nextAttribute < info->attributes.size())
                entry = &info->attributes[nextAttribute++];
            else if (marker == Marker::Rule && nextRule < info->rules.size())
                entry = &info->rules[nextRule++];
        }
        if (entry != nullptr)
            fillEntry(*entry, *method, *lumo);
    }

    auto before = [](const EntryImpl& a, const EntryImpl& b) { return compareEntries(a, b) < 0; };
    std::stable_sort(info->attributes.begin(), info->attributes.end(), before);
    std::stable_sort(info->rules.begin(), info->rules.end(), before);
    return info;
}
