// Throughput of the event-stream line splitter (and of the whole reader for context), and the cost
// of one long line fed a byte at a time against the same line fed whole.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sse/event_stream.h"
#include "sse/line_splitter.h"

namespace {

// About 64 KiB of lines shaped like the backend's events, cut into 4 KiB pieces as a socket
// delivers them.
struct TypicalBody {
  std::string text;
  std::size_t lines = 0;
  TypicalBody() {
    for (int i = 0; text.size() < 64 * 1024; ++i) {
      text +=
          "data: {\"event\":\"token\",\"data\":{\"section\":\"FINDINGS\",\"text\":\"The lungs are "
          "clear without focal consolidation " +
          std::to_string(i) + ".\"}}\n\n";
      lines += 2;
    }
  }
};
const TypicalBody& typical() {
  static const TypicalBody body;
  return body;
}

void BM_SplitterTypicalEvents(benchmark::State& state) {
  const auto& body = typical();
  std::size_t lines = 0;
  for (auto _ : state) {
    qf::sse::LineSplitter splitter;
    std::string_view line;
    for (std::size_t at = 0; at < body.text.size(); at += 4096) {
      splitter.append(std::string_view(body.text).substr(at, 4096));
      while (splitter.next_line(line)) {
        benchmark::DoNotOptimize(line.data());
        ++lines;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SplitterTypicalEvents);

void BM_ReaderTypicalEvents(benchmark::State& state) {
  const auto& body = typical();
  std::size_t values = 0;
  auto bytes = reinterpret_cast<const std::uint8_t*>(body.text.data());
  for (auto _ : state) {
    qf::sse::EventStreamReader reader;
    for (std::size_t at = 0; at < body.text.size(); at += 4096) {
      std::size_t size = std::min<std::size_t>(4096, body.text.size() - at);
      reader.feed({bytes + at, size}, [&](qf::Json&& value) {
        benchmark::DoNotOptimize(value);
        ++values;
      });
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
  state.counters["messages"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderTypicalEvents);

// A data line of `size` bytes holding one long string.
std::string long_line(std::size_t size) {
  return "data: \"" + std::string(size - 8, 'x') + "\"";
}

void BM_LongLineWhole(benchmark::State& state) {
  const std::string text = long_line(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    qf::sse::LineSplitter splitter;
    std::string_view line;
    splitter.append(text);
    splitter.append("\n");
    bool got = splitter.next_line(line);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LongLineWhole)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LongLineByteAtATime(benchmark::State& state) {
  const std::string text = long_line(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    qf::sse::LineSplitter splitter;
    std::string_view line;
    for (char c : text) {
      splitter.append(std::string_view(&c, 1));
      if (splitter.next_line(line)) std::abort();
    }
    splitter.append("\n");
    bool got = splitter.next_line(line);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Two sizes: the time per byte staying the same shows the cost is linear in the line's length.
BENCHMARK(BM_LongLineByteAtATime)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
