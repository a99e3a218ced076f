/*
 * Creates each constant on the first call to its accessor, as a function-local static, and hands
 * out a reference to that one object from then on. A static object's constructor calls the
 * accessors during loading.
 */
#include "values/SharedValues.h"

#include <memory>

namespace values {

const vm::StringRef& emptyString() {
    static const vm::StringRef value = std::make_shared<const std::wstring>();
    return value;
}

const vm::StringRef& trueText() {
    static const vm::StringRef value = std::make_shared<const std::wstring>(L"true");
    return value;
}

const vm::StringRef& falseText() {
    static const vm::StringRef value = std::make_shared<const std::wstring>(L"false");
    return value;
}

const vm::StringArrayRef& singleEmptyStringArray() {
    // Calling emptyString() instead of naming a variable ensures that the string exists first,
    // whichever accessor runs first. The array's element shares that same string object.
    static const vm::StringArrayRef value =
        std::make_shared<const RX::StringArray>(std::make_shared<const RX::StringArray::Data>(1, emptyString()), 1);
    return value;
}

namespace {
// Built while the library loads, before any worker thread can ask for them.
struct LoadTimeConstants {
    LoadTimeConstants() {
        emptyString();
        trueText();
        falseText();
        singleEmptyStringArray();
    }
} loadTimeConstants;
} // namespace

} // namespace values
