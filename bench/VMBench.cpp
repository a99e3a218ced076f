// Cost of the rule machine's instructions: loops of double, int and local instructions, and rule
// calls, each run as one Processor::run on a root shape. The counters give the time per executed
// instruction.
#if __has_include("testsupport/LBCAssembler.h")

#include "rules/LBC.h"
#include "rules/LBCLinker.h"
#include "shape/Shape.h"
#include "testsupport/LBCAssembler.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Rounds of the generated loop in a single run; both the bytecode's limit and the instruction
// count derive from it.
constexpr int LOOPS = 10000;

// Assembles the text into bytecode, decodes it and keeps a processor ready, so run() measures
// execution alone. The method pointer comes from lbc, which is therefore held as a member for as
// long as the pointer is used.
struct Machine {
    explicit Machine(const std::string& text) {
        const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(text);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        lbc = decodeLBC(in);
        processor = std::make_unique<Processor>(std::make_shared<DerivationContext>(lbc, EnvironmentSettings()));
        method = lbc->findMethod(L"f", L"()V");
    }
    void run() {
        processor->run(shape, *method, nullptr, 1);
        // Checked after every run, so that a failing rule ends the benchmark and does not pass for
        // a fast one.
        if (processor->error != 0)
            throw std::runtime_error("the benchmark rule failed");
    }
    std::shared_ptr<LBC> lbc;
    std::unique_ptr<Processor> processor;
    const LBC::RuleMethod* method = nullptr;
    Shape shape;
};

// A counting loop over a double local i with `body` inside; `perLoop` instructions per round.
std::string loop(const std::string& locals, const std::string& body, const std::string& more = "") {
    // The double i takes slots 0 and 1, so a further local starts at slot 2. The limit is tested
    // after the increment, so the body runs exactly LOOPS times. The text in `more` follows the
    // end of method f and can add another method.
    return "class T\npool rule:f()V\nmethod f ()V\n  local i D\n" + locals + "  code\n    dconst_0\n    dstore_0\n" +
           "loop:\n" + body + "    dload_0\n    dconst_1\n    dadd\n    dstore_0\n    dload_0\n    ldc2_w " +
           std::to_string(LOOPS) + ".0\n    dcmpl\n    ifge done\n    goto_w loop\ndone:\n    return\n  end\nend\n" +
           more;
}

void report(benchmark::State& state, int perLoop) {
    // Set-up and return are left out: with 9 instructions per round this gives 90,000, against
    // which the few others hardly count.
    const double instructions = static_cast<double>(perLoop) * LOOPS;
    // The rate flag gives instructions per second over all iterations, and the inversion turns
    // that into seconds per instruction.
    state.counters["time_per_opcode"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DoubleLoop(benchmark::State& state) {
    Machine m(loop("", ""));
    for (auto _ : state)
        m.run();
    // The loop's own nine: load, constant, add, store, load, limit, compare, ifge and goto_w.
    report(state, 9);
}
BENCHMARK(BM_DoubleLoop);

void BM_IntAndLocals(benchmark::State& state) {
    // The branch goes to the very next instruction, so nine more are executed whether it is taken
    // or not.
    Machine m(loop("  local k I\n", "    iload_2\n    bipush 5\n    ixor\n    sipush 300\n    iand\n    istore_2\n"
                                    "    iload_2\n    iconst_3\n    if_icmplt skip\nskip:\n"));
    for (auto _ : state)
        m.run();
    report(state, 9 + 9);
}
BENCHMARK(BM_IntAndLocals);

void BM_RuleCall(benchmark::State& state) {
    Machine m(loop("", "    dload_0\n    invokestatic rule:g(D)D\n    pop2\n",
                   "method g (D)D\n  params x\n  code\n    dload_0\n    dreturn\n  end\nend\n"));
    for (auto _ : state)
        m.run();
    // Three instructions in the caller and two in g. The pop2 drops the returned double, which
    // fills two stack slots.
    report(state, 9 + 5);
}
BENCHMARK(BM_RuleCall);

void BM_StringConstants(benchmark::State& state) {
    Machine m(loop("  local s Ljava/lang/String;\n", "    ldc \"text\"\n    astore_2\n    aload_2\n    pop\n"));
    for (auto _ : state)
        m.run();
    // The four added are ldc, astore_2, aload_2 and pop; a reference takes one slot, so a plain
    // pop clears it.
    report(state, 9 + 4);
}
BENCHMARK(BM_StringConstants);

} // namespace

#endif
