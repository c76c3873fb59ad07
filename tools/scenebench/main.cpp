// scenebench [rounds]: (a) one message offered to 1,000 rank-0 listeners that
// all decline, beside a plain loop making the same 1,000 virtual calls;
// (b) the update and render passes over 10,000 entities with one empty
// component each, beside a flat loop calling the same component hooks.
// The framework and the plain loop take turns, ten turns each, and each keeps
// its best turn, so the load of a shared machine does not decide the ratio.
// Prints CPU times per round and the ratios.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine_host.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krIMessageDispatcher.h"
#include "kvcrt/kv_static_init.h"
#include "tool_args.h"

namespace {

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Decliner : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void* payload) override {
    ++*static_cast<u64*>(payload);
    return false;
  }
};

// Its hooks do nothing but are its own and out of line, so that both sides
// call them: the framework, built without -fno-devirtualize, would otherwise
// compare the vtable entry with the base class's empty hook and skip the call
// that the plain loop has to make.
struct Empty : krIComponent {
  explicit Empty(krCEntity* owner) : krIComponent(owner) {}
  [[gnu::noinline]] void update(s32) override { asm volatile(""); }
  [[gnu::noinline]] void render() override { asm volatile(""); }
};

const krCUniqueId kEmpty{krStr("Empty")};

struct BenchFactory : krCComponentFactory {
  static void create() { install(new BenchFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kEmpty, creatorOf<Empty>);
  }
};

constexpr int kTurns = 10;

// The best CPU time of `rounds` calls of each body, over turns taken in turn.
template <typename Framework, typename Plain>
void BestOfTurns(int rounds, Framework framework, Plain plain, double* frameworkBest, double* plainBest) {
  *frameworkBest = *plainBest = 1e30;
  for (int turn = 0; turn < kTurns; ++turn) {
    double start = CpuSeconds();
    for (int r = 0; r < rounds; ++r) framework();
    *frameworkBest = std::min(*frameworkBest, CpuSeconds() - start);
    start = CpuSeconds();
    for (int r = 0; r < rounds; ++r) plain();
    *plainBest = std::min(*plainBest, CpuSeconds() - start);
  }
}

void Report(const char* what, double framework, double plain, int rounds, const char* target) {
  std::printf("%s\n  framework: %.3f us per round\n  plain:     %.3f us per round\n  ratio:     %.2fx (target <= %s)\n",
              what, framework * 1e6 / rounds, plain * 1e6 / rounds, framework / plain, target);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: scenebench [rounds 1-100000 [frame-ms 1-1000]]   (default 200 16)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 2, usage);
  const int rounds = argc > 1 ? static_cast<int>(tool_args::Number(argv[1], 1, 100000, usage)) : 200;
  std::string why;
  if (!enginehost::Start({"[vkt]\n"}, &why)) {
    std::fprintf(stderr, "scenebench: the runtime did not start (%s)\n", why.c_str());
    return 1;
  }
  KvStaticInitRunAll();

  // (a) dispatch
  const krCUniqueId message(krStr("bench"));
  std::vector<std::unique_ptr<Decliner>> listeners;
  std::vector<krIMessageListener*> plainListeners;
  krIMessageDispatcher dispatcher;
  for (int i = 0; i < 1000; ++i) {
    listeners.push_back(std::make_unique<Decliner>());
    dispatcher.listenerRegister(message, listeners.back().get());
    plainListeners.push_back(listeners.back().get());
  }
  u64 offered = 0;
  const int dispatchRounds = rounds * 50 / kTurns;
  dispatcher.messageDispatch(message, &offered);
  double dispatchTime = 0, plainDispatchTime = 0;
  BestOfTurns(
      dispatchRounds, [&] { dispatcher.messageDispatch(message, &offered); },
      [&] {
        for (auto at = plainListeners.rbegin(); at != plainListeners.rend(); ++at)
          if ((*at)->messageProcess(message, &offered)) break;
      },
      &dispatchTime, &plainDispatchTime);
  Report("(a) one message to 1,000 declining listeners", dispatchTime, plainDispatchTime, dispatchRounds, "2x");

  // (b) frame passes
  krINode::staticVectorsCreate();
  BenchFactory::create();
  krCEntity root(krStr("root"));
  std::vector<krIComponent*> components;
  for (int i = 0; i < 10000; ++i) {
    auto* entity = new krCEntity(krStr("e"));
    components.push_back(entity->componentAdd(kEmpty));
    root.childAdd(entity);
  }
  const s32 dt = static_cast<s32>(argc > 2 ? tool_args::Number(argv[2], 1, 1000, usage) : 16);
  root.update(dt);
  const int passRounds = std::max(rounds / kTurns, 1);
  double passTime = 0, plainPassTime = 0;
  BestOfTurns(
      passRounds,
      [&] {
        root.update(dt);
        root.render();
      },
      [&] {
        for (krIComponent* component : components) component->update(dt);
        for (krIComponent* component : components) component->render();
      },
      &passTime, &plainPassTime);
  Report("(b) update and render of 10,000 entities with one empty component", passTime, plainPassTime, passRounds,
         "2x");
  std::printf("(%llu offers)\n", static_cast<unsigned long long>(offered));

  krINode::staticVectorsDestroy();
  krCComponentFactory::destroy();
  enginehost::Stop();
  return 0;
}
