// One frame of the loop with many components that each do a little work.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace yishou;

namespace {
struct Spinner : Component {
  float angle = 0;
  void Update() override { angle += 0.01f; }
};
}  // namespace

static void BM_FrameOfComponents(benchmark::State& state) {
  // The object list is shared by the whole process, so each benchmark clears it before and after
  // itself; leftovers would add to the next one's frame time.
  Runtime::Reset();
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) GameObject::Create("s")->AddComponent<Spinner>();
  Runtime::Tick(0.02);  // Start runs once
  for (auto _ : state) Runtime::Tick(1.0 / 60.0);
  // Counts component updates, not frames: 10 iterations with 1000 components are 10000 items,
  // which makes the rates of the two sizes comparable.
  state.SetItemsProcessed(state.iterations() * n);
  Runtime::Reset();
}
BENCHMARK(BM_FrameOfComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_HandleResolve(benchmark::State& state) {
  Runtime::Reset();
  auto* g = GameObject::Create("g");
  Handle<GameObject> h(g);
  for (auto _ : state) benchmark::DoNotOptimize(h.Get());
  Runtime::Reset();
}
BENCHMARK(BM_HandleResolve);
