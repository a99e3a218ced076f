// Rule errors and warnings of a run, and the float check of builtin arguments.
#include "vm/Processor.h"

#include "rules/BuiltinTable.h"
#include "util/common/StringUtils.h"
#include "values/Array.h"
#include "vm/EnvironmentSettings.h"

#include <cmath>
#include <stdexcept>

std::wstring getBuiltinName(std::int32_t id) {
    const char* name = builtinName(id);
    if (name == nullptr)
        return std::wstring();
    std::wstring wide;
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into a large
    // or negative wide character.
    for (const char* c = name; *c != 0; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

std::wstring Processor::formatMethodPrefix() const {
    // With no frame on the stack the name stays empty and the prefix reads "[Method: ''] ".
    const std::wstring name = frameStack.empty() ? std::wstring() : frameStack.back()->method->name;
    return L"[Method: '" + name + L"'] ";
}

void Processor::addLumoError(std::int32_t level, const std::wstring& message) {
    std::wstring text = formatMethodPrefix();
    if (builtinOperation != NO_BUILTIN)
        text += getBuiltinName(builtinOperation) + L"(): ";
    text += message;
    // Both stay -1 when the message is raised outside any frame.
    std::int32_t methodNumber = -1, pc = -1;
    if (!frameStack.empty()) {
        methodNumber = frameStack.back()->method->methodIndex;
        pc = static_cast<std::int32_t>(frameStack.back()->pc);
    }
    lumoErrors.push_back(std::make_shared<moxx::LumoError>(level, methodNumber, pc, text));
}

// Only records the message at level 0. It neither throws nor sets the error field, so a caller
// that must stop the run has to throw as well, as checkFloat does.
void Processor::addError(const std::wstring& message) {
    addLumoError(0, message);
}

void Processor::addWarning(const std::wstring& message) {
    addLumoError(1, message);
}

// In every mode but abort and replace the value passes unchanged, NaN and infinities included. In
// replace mode a NaN at position 2 gives the warning "parameter 2 is NaN, replacing it with 0."
// and the result 0.0; negative infinity is reported as INF too.
double Processor::checkFloat(double value, int position, bool inArray) {
    if ((floatCheck != FLOAT_CHECK_ABORT && floatCheck != FLOAT_CHECK_REPLACE) || std::isfinite(value))
        return value;
    const bool nan = std::isnan(value);
    const std::wstring what = nan ? L"NaN" : L"INF";
    const std::wstring action = floatCheck == FLOAT_CHECK_ABORT ? L"aborting operation." : L"replacing it with 0.";
    std::wstring message;
    if (position < 0)
        message = what + L" occurred, " + action;
    else if (!inArray)
        message = L"parameter " + std::to_wstring(position) + L" is " + what + L", " + action;
    else
        message = L"array parameter " + std::to_wstring(position) + L" contains " + what + L", " + action;
    if (floatCheck == FLOAT_CHECK_ABORT) {
        // Recorded before the throw, because the exception text carries neither the method nor the
        // parameter position.
        addError(message);
        throw std::runtime_error(nan ? "NaN check!" : "INF check!");
    }
    addWarning(message);
    return 0.0;
}

double Processor::popDoubleArg(OperandStack& stack, int position) {
    return checkFloat(stack.popDouble(), position, false);
}

vm::FloatArrayRef Processor::popFloatArrayArg(OperandStack& stack, int position) {
    const vm::TypedRef popped = stack.popRef();
    if (popped.cls != vm::RefClass::FloatArray)
        failBuiltinArgument(position, std::string(vm::refClassName(popped.cls)) + " given, FloatArray expected");
    vm::FloatArrayRef array = vm::refAs<const RX::FloatArray>(popped);
    if (floatCheck != FLOAT_CHECK_ABORT && floatCheck != FLOAT_CHECK_REPLACE)
        return array;
    // The scan stops at the first value that is not finite, so an array without one is returned as
    // it is, with no copy made.
    const std::vector<double>& data = array->getData();
    std::size_t bad = 0;
    while (bad < data.size() && std::isfinite(data[bad]))
        ++bad;
    if (bad == data.size())
        return array;
    // The rule's array may be shared with other values: the check works on a copy.
    auto copy = std::make_shared<std::vector<double>>(data);
    // Each bad element goes through checkFloat on its own: in replace mode {1, NaN, INF} becomes
    // {1, 0, 0} with two warnings, while in abort mode the NaN throws and the rest is not looked
    // at.
    for (std::size_t i = bad; i < copy->size(); ++i)
        (*copy)[i] = checkFloat((*copy)[i], position, true);
    return std::make_shared<const RX::FloatArray>(std::move(copy), array->getRows());
}

// The name comes from builtinOperation, so this is meant for use while a builtin's arguments are
// being popped.
void Processor::failBuiltinArgument(int position, const std::string& reason) const {
    throw std::runtime_error("SPU: builtin '" + util::StringUtils::toUTF8(getBuiltinName(builtinOperation)) +
                             "' argument " + std::to_string(position) + ": " + reason);
}
