// A C++ plug-in DLL: undecorated C exports, a DllMain that turns off thread
// notifications, and code that needs the static C++ and thread runtimes.
// Built twice: as is, and with PROBE_KEEP_THREAD_CALLS (notifications on),
// so the tests can tell that the counters below would see them.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_thread_attaches{0};
std::atomic<long> g_thread_detaches{0};
HMODULE g_module = nullptr;

struct ProbeType {
  std::string name;
  std::vector<int> values;
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = instance;
#ifndef PROBE_KEEP_THREAD_CALLS
      DisableThreadLibraryCalls(instance);
#endif
      break;
    case DLL_THREAD_ATTACH:
      ++g_thread_attaches;
      break;
    case DLL_THREAD_DETACH:
      ++g_thread_detaches;
      break;
    case DLL_PROCESS_DETACH:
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

// Thread notifications DllMain has received so far.
extern "C" __declspec(dllexport) void ProbeThreadNotifications(long* attaches, long* detaches) {
  *attaches = g_thread_attaches.load();
  *detaches = g_thread_detaches.load();
}
