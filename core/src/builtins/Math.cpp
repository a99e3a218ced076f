// Math builtins: the functions of the rule language over doubles. Angles are in
// degrees.
#include "builtins/BodySupport.h"
#include "builtins/values/ElementOps.h"
#include "shape/Shape.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// printf's "%f" of the value (fixed notation, six fraction digits), widened.
std::wstring fixedText(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return std::wstring(text.begin(), text.end());
}

} // namespace

double Processor::sqrt(double x) {
    // NaN is not below 0 and takes the plain path.
    if (!(x < 0.0))
        return std::sqrt(x);
    addWarning(L"Invalid argument: " + fixedText(x) + L". Returning NaN. Argument must not be negative.");
    return std::numeric_limits<double>::quiet_NaN();
}

double Processor::atan2(double y, double x) {
    return std::atan2(y, x) * DEGREES_PER_RADIAN;
}

bool Processor::isnan(double x) {
    return x != x;
}

// The value-builtin bodies of the math family; the semantics live in builtins/values.

double Processor::abs(double x) {
    return std::fabs(x);
}
vm::FloatArrayRef Processor::abs(const vm::FloatArrayRef& a) {
    return values::absArray(*a);
}
double Processor::acos(double x) {
    values::ProcessorReports reports(*this);
    return values::checkedAcosDeg(x, reports);
}
double Processor::asin(double x) {
    values::ProcessorReports reports(*this);
    return values::checkedAsinDeg(x, reports);
}
double Processor::atan(double x) {
    return values::atanDeg(x);
}
double Processor::ceil(double x) {
    return std::ceil(x);
}
vm::FloatArrayRef Processor::ceil(const vm::FloatArrayRef& a) {
    return values::ceilArray(*a);
}
double Processor::cos(double degrees) {
    return values::cosDeg(degrees);
}
double Processor::exp(double x) {
    return std::exp(x);
}
double Processor::floor(double x) {
    return std::floor(x);
}
vm::FloatArrayRef Processor::floor(const vm::FloatArrayRef& a) {
    return values::floorArray(*a);
}
bool Processor::isinf(double x) {
    return std::isinf(x);
}
vm::BoolArrayRef Processor::isinf(const vm::FloatArrayRef& a) {
    return values::isinfArray(*a);
}
vm::BoolArrayRef Processor::isnan(const vm::FloatArrayRef& a) {
    return values::isnanArray(*a);
}
bool Processor::isNull(const vm::StringRef& s) {
    return values::isNullString(*s);
}
// A float is null when it is NaN, as "isnan" tells.
bool Processor::isNull(double x) {
    return isnan(x);
}
vm::BoolArrayRef Processor::isNull(const vm::FloatArrayRef& a) {
    return values::isnanArray(*a);
}
vm::BoolArrayRef Processor::isNull(const vm::StringArrayRef& a) {
    return values::isNullArray(*a);
}
double Processor::ln(double x) {
    return std::log(x);
}
double Processor::log10(double x) {
    return std::log10(x);
}
double Processor::pow(double base, double exponent) {
    return std::pow(base, exponent);
}
double Processor::rint(double x) {
    return std::rint(x);
}
vm::FloatArrayRef Processor::rint(const vm::FloatArrayRef& a) {
    return values::rintArray(*a);
}
double Processor::sin(double degrees) {
    return values::sinDeg(degrees);
}
double Processor::tan(double degrees) {
    return values::tanDeg(degrees);
}

namespace {

// Whether "_$init" calls the method directly. The set is built once per compiled rule, under
// the rule's mutex, and looked up under it.
bool isInitCallee(LBC& lbc, const LBC::RuleMethod* method) {
    std::lock_guard<std::mutex> held(lbc.initCalleesMutex);
    if (!lbc.initCallees) {
        auto callees = std::make_unique<std::set<const LBC::RuleMethod*>>();
        lbc.collectInitCalls(*callees);
        lbc.initCallees = std::move(callees);
    }
    return lbc.initCallees->count(method) != 0;
}

// Makes one draw with the generator of the running rule: the current shape's own during a
// derivation step (or at the top of the attribute initialisation), otherwise the generator of
// the initialiser method that the call comes from.
template <typename Draw> auto drawFor(Processor& processor, Draw draw) {
    Shape& shape = *processor.shapeStack.back();
    const auto& frames = processor.frameStack;
    if (processor.runMode != 0 || frames.size() < 2)
        return draw(shape.random);
    const LBC::RuleMethod* key = frames[1]->method;
    for (std::size_t i = frames.size(); i-- > 2;) {
        if (isInitCallee(*processor.lbc, frames[i]->method)) {
            key = frames[i]->method;
            break;
        }
    }
    const LockedRandomGenerator generator =
        processor.derivationContext->getRandomGenerator(key, static_cast<std::uint32_t>(shape.random.seed));
    return draw(*generator);
}

} // namespace

bool Processor::p(double probability) {
    return drawFor(*this, [probability](RandomGenerator& g) { return values::drawChance(g, probability); });
}
double Processor::rand() {
    return drawFor(*this, [](RandomGenerator& g) { return values::drawUnit(g); });
}
double Processor::rand(double max) {
    return drawFor(*this, [max](RandomGenerator& g) { return values::drawRange(g, 0.0, max); });
}
double Processor::rand(double min, double max) {
    return drawFor(*this, [min, max](RandomGenerator& g) { return values::drawRange(g, min, max); });
}
