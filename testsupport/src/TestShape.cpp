/*
 * Provides a shape filled in by hand and an iterator over a fixed list of shapes. The shape's
 * builder methods append to its public fields and return the shape, so calls can be chained. As it
 * has no attributes, questions about keys get an empty answer while the getters for values throw.
 * The iterator counts its calls and can fail at a chosen position.
 */
#include "testsupport/TestShape.h"

namespace testsupport {

namespace {

// Marked noreturn so that the getters below can end with this call although they have to return a
// value.
[[noreturn]] void unknownKey() {
    throw std::invalid_argument("unknown key");
}

} // namespace

// Each call makes a new object, so two calls with the same text give two different keys to code
// that compares by object. Keep the returned key and pass it again to report under the same one.
moxx::Reports::Key reportKey(const std::wstring& text) {
    return std::make_shared<const std::wstring>(text);
}

TestShape::TestShape(std::int32_t id, std::int32_t parentID) : id(id), parentID(parentID) {}

TestShape::~TestShape() = default;

const std::wstring& TestShape::noText() {
    // Static, because the getters return a reference that has to outlive the call.
    static const std::wstring none;
    return none;
}

std::shared_ptr<TestShape> TestShape::make(std::int32_t id, std::int32_t parentID) {
    return std::make_shared<TestShape>(id, parentID);
}

TestShape& TestShape::addError(std::int32_t level, std::int32_t methodId, std::int32_t pc,
                               const std::wstring& message) {
    errors.push_back(std::make_shared<moxx::LumoError>(level, methodId, pc, message));
    return *this;
}

TestShape& TestShape::setPrint(const std::wstring& text) {
    print = text;
    return *this;
}

TestShape& TestShape::addBoolReport(const moxx::Reports::Key& key, bool value) {
    // Appends without looking for the key, so adding the same key twice leaves two pairs in the
    // order they were added.
    boolReports.emplace_back(key, value);
    return *this;
}

TestShape& TestShape::addFloatReport(const moxx::Reports::Key& key, double value) {
    floatReports.emplace_back(key, value);
    return *this;
}

TestShape& TestShape::addStringReport(const moxx::Reports::Key& key, const std::wstring& value) {
    stringReports.emplace_back(key, std::make_shared<const std::wstring>(value));
    return *this;
}

const std::vector<std::wstring>& TestShape::getKeys() const {
    static const std::vector<std::wstring> none;
    return none;
}

bool TestShape::hasKey(const std::wstring&) const {
    return false;
}

// Answers for an unknown key instead of throwing, in line with hasKey and getKeys.
std::uint8_t TestShape::getType(const std::wstring&) const {
    return moxx::Attributable::PT_UNDEFINED;
}

std::uint8_t TestShape::getBool(const std::wstring&) const {
    unknownKey();
}

std::int32_t TestShape::getInt(const std::wstring&) const {
    unknownKey();
}

double TestShape::getFloat(const std::wstring&) const {
    unknownKey();
}

const std::wstring& TestShape::getString(const std::wstring&) const {
    unknownKey();
}

const std::vector<std::uint8_t>& TestShape::getBoolArray(const std::wstring&) const {
    unknownKey();
}

const std::vector<std::int32_t>& TestShape::getIntArray(const std::wstring&) const {
    unknownKey();
}

const std::vector<double>& TestShape::getFloatArray(const std::wstring&) const {
    unknownKey();
}

const std::vector<std::wstring>& TestShape::getStringArray(const std::wstring&) const {
    unknownKey();
}

void* TestShape::getBlindData(const std::wstring&) const {
    unknownKey();
}

TestShapeIterator::TestShapeIterator(std::vector<std::shared_ptr<moxx::Shape>> shapes, std::size_t failAt)
    : shapes(std::move(shapes)), failAt(failAt) {}

TestShapeIterator::~TestShapeIterator() = default;

std::shared_ptr<moxx::Shape> TestShapeIterator::getNext() {
    // Counted before anything else, so calls that throw or return an empty pointer are included.
    ++calls;
    // The position does not move on a failure, so later calls throw again. With three shapes and
    // failAt 1, the first call returns shape 0 and every call after it throws. A failAt at or past
    // the end of the list, such as NEVER, has no effect.
    if (position == failAt && position < shapes.size())
        throw std::runtime_error("iteration failed");
    if (position >= shapes.size())
        return nullptr;
    return shapes[position++];
}

} // namespace testsupport
