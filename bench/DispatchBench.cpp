// Cost of one builtin call through the dispatcher (argument check, pops with or
// without the float check, body, result push), with the float check off (mode
// 0) and replacing (mode 2).
#include "rules/LBC.h"
#include "rules/RuleTables.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares name and descriptor together, since a name alone need not identify one overload. The
// search is linear and gives -1 when no row matches; the benchmarks run it before their loops, so
// it is not measured.
std::int32_t builtinId(const char* name, const char* descriptor) {
    for (std::int32_t id = 0; id < BUILTIN_METHOD_COUNT; ++id)
        if (std::strcmp(BuiltinMethodTable[id].name, name) == 0 &&
            std::strcmp(BuiltinMethodTable[id].descriptor, descriptor) == 0)
            return id;
    return -1;
}

// A processor with its own operand stack. The check mode goes into the settings before the context
// is made from them, so each mode needs a new Machine.
struct Machine {
    explicit Machine(std::int32_t floatCheck) {
        EnvironmentSettings settings;
        settings.floatCheck = floatCheck;
        processor = std::make_unique<Processor>(std::make_shared<DerivationContext>(std::make_shared<LBC>(), settings));
    }
    std::unique_ptr<Processor> processor;
    OperandStack stack;
};

// Fills the array with 0, 0.5, 1 and so on. For n = 16 the last element is 7.5 and the sum 60; all
// values are finite, so a check finds nothing to replace.
vm::FloatArrayRef floatArray(std::size_t n) {
    auto data = std::make_shared<std::vector<double>>(n);
    for (std::size_t i = 0; i < n; ++i)
        (*data)[i] = 0.5 * static_cast<double>(i);
    return std::make_shared<const RX::FloatArray>(data, 1);
}

void BM_dispatchSqrt(benchmark::State& state) {
    Machine m(static_cast<std::int32_t>(state.range(0)));
    const std::int32_t id = builtinId("sqrt", "(D)D");
    for (auto _ : state) {
        // The call consumes its operand, so it is pushed anew each time. Popping the result leaves
        // the stack as deep as before, however many iterations run.
        m.stack.pushDouble(2.0);
        m.processor->dispatchBuiltin(m.stack, id);
        benchmark::DoNotOptimize(m.stack.popDouble());
    }
}
BENCHMARK(BM_dispatchSqrt)->Arg(0)->Arg(2);

void BM_dispatchAtan2(benchmark::State& state) {
    Machine m(static_cast<std::int32_t>(state.range(0)));
    const std::int32_t id = builtinId("atan2", "(DD)D");
    for (auto _ : state) {
        // Two operands go on and one result comes off, as the descriptor (DD)D says.
        m.stack.pushDouble(1.0);
        m.stack.pushDouble(2.0);
        m.processor->dispatchBuiltin(m.stack, id);
        benchmark::DoNotOptimize(m.stack.popDouble());
    }
}
BENCHMARK(BM_dispatchAtan2)->Arg(0)->Arg(2);

// A checked FloatArray of 16 clean elements: scanned, not copied.
void BM_dispatchSumFloatArray(benchmark::State& state) {
    Machine m(static_cast<std::int32_t>(state.range(0)));
    const std::int32_t id = builtinId("sum", "(Lcom/vorn/rx/FloatArray;)D");
    // The array is made once outside the loop; an iteration pushes just a reference to it, so no
    // allocation of elements is measured.
    const vm::TypedRef array = vm::toRef(floatArray(16));
    for (auto _ : state) {
        m.stack.pushRef(array);
        m.processor->dispatchBuiltin(m.stack, id);
        benchmark::DoNotOptimize(m.stack.popDouble());
    }
}
BENCHMARK(BM_dispatchSumFloatArray)->Arg(0)->Arg(2);

// An exempt reference row: the same array object goes in and comes out.
void BM_dispatchFloatArrayIdentity(benchmark::State& state) {
    Machine m(static_cast<std::int32_t>(state.range(0)));
    const std::int32_t id = builtinId("floatArray", "(Lcom/vorn/rx/FloatArray;)Lcom/vorn/rx/FloatArray;");
    const vm::TypedRef array = vm::toRef(floatArray(16));
    for (auto _ : state) {
        m.stack.pushRef(array);
        m.processor->dispatchBuiltin(m.stack, id);
        // The result is a reference here, so it has to be taken with popRef, not popDouble.
        benchmark::DoNotOptimize(m.stack.popRef().ptr.get());
    }
}
BENCHMARK(BM_dispatchFloatArrayIdentity)->Arg(0)->Arg(2);

} // namespace
