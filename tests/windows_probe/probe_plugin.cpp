// A C++ plug-in DLL: undecorated C exports, a DllMain that asks for no
// thread notifications and records what it got, and code that needs the
// static C++ and thread runtimes.
//
// With mingw-w64 DisableThreadLibraryCalls() always fails: the runtime links
// a TLS directory with callbacks into every such DLL (they run thread_local
// destructors and winpthread's per-thread clean-up), and the loader refuses
// to stop notifications for a module that has one. DllMain therefore still
// sees DLL_THREAD_ATTACH / DLL_THREAD_DETACH and must treat them as no-ops.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_thread_attaches{0};
std::atomic<long> g_thread_detaches{0};
std::atomic<long> g_thread_local_destructions{0};
HMODULE g_module = nullptr;
BOOL g_disable_result = -1;
DWORD g_disable_error = 0;

struct ProbeType {
  std::string name;
  std::vector<int> values;
};

struct PerThread {
  int uses = 0;
  ~PerThread() { ++g_thread_local_destructions; }
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = instance;
      SetLastError(0);
      g_disable_result = DisableThreadLibraryCalls(instance);
      g_disable_error = GetLastError();
      break;
    case DLL_THREAD_ATTACH:
      ++g_thread_attaches;
      break;
    case DLL_THREAD_DETACH:
      ++g_thread_detaches;
      break;
    default:
      break;
  }
  return TRUE;
}

// Returns a pointer to the DLL's type description (an opaque handle for the
// caller); the same object every time.
extern "C" __declspec(dllexport) void* GetType() {
  static ProbeType type{"windows probe", {1, 2, 3}};
  return &type;
}

// Sums 1..1000 on four std::threads guarded by a std::mutex; 500500 means
// the thread runtime linked into the DLL works. Returns -1 without DllMain.
extern "C" __declspec(dllexport) int InitDLL() {
  if (g_module == nullptr) return -1;
  std::mutex mutex;
  long long sum = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([w, &mutex, &sum] {
      for (int i = w + 1; i <= 1000; i += 4) {
        std::lock_guard<std::mutex> lock(mutex);
        sum += i;
      }
    });
  }
  for (auto& t : workers) t.join();
  return static_cast<int>(sum);
}

// Gives the calling thread a thread_local object with a destructor.
extern "C" __declspec(dllexport) int ProbeTouchThreadLocal() {
  thread_local PerThread per_thread;
  return ++per_thread.uses;
}

struct ProbeReport {
  int disable_thread_calls_result;
  unsigned long disable_thread_calls_error;
  long thread_attaches;
  long thread_detaches;
  long thread_local_destructions;
};

extern "C" __declspec(dllexport) void ProbeGetReport(ProbeReport* report) {
  report->disable_thread_calls_result = g_disable_result;
  report->disable_thread_calls_error = g_disable_error;
  report->thread_attaches = g_thread_attaches.load();
  report->thread_detaches = g_thread_detaches.load();
  report->thread_local_destructions = g_thread_local_destructions.load();
}
