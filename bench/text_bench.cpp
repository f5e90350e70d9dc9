// How fast the pattern test is on the inputs that matter: the guard's four patterns against
// messages from 10 bytes to 1 MiB, and a worst case of many stars against a near miss.
#include <benchmark/benchmark.h>

#include <string>

#include "clienttext/text.h"

namespace {

std::string Message(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "lol_punted_you_again_";
  text.resize(size);
  return text;  // no space and no signature: every pattern has to read it all
}

void GuardPattern(benchmark::State& state, const char* pattern) {
  const std::string text = Message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(clienttext::WildcardMatch(text, pattern));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SignaturePattern(benchmark::State& state) { GuardPattern(state, "*www.punterpage*"); }
void Chr13Pattern(benchmark::State& state) { GuardPattern(state, "*Chr(13)*"); }
void Chr32Pattern(benchmark::State& state) { GuardPattern(state, "*Chr(32)*"); }
void SpacePattern(benchmark::State& state) { GuardPattern(state, "* *"); }

BENCHMARK(SignaturePattern)->Arg(10)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Chr13Pattern)->Arg(10)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Chr32Pattern)->Arg(10)->Arg(1024)->Arg(1 << 20);
BENCHMARK(SpacePattern)->Arg(10)->Arg(1024)->Arg(1 << 20);

// 30 stars and 30 literals against 1 MiB of the literal that only misses at its very end.
void ManyStarsNearMiss(benchmark::State& state) {
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "b";
  const std::string text(1 << 20, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(clienttext::WildcardMatch(text, pattern));
}
BENCHMARK(ManyStarsNearMiss)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
