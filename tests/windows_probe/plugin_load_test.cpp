// Loads the probe plug-in DLLs the way a host does (LoadLibrary +
// GetProcAddress by plain name) and checks what their DllMain and static
// runtimes do.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

using GetTypeFn = void* (*)();
using InitDllFn = int (*)();
using NotificationsFn = void (*)(long*, long*);

struct FreeModule {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule>;

Module Load(const wchar_t* name) { return Module(LoadLibraryW(name)); }

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  FARPROC proc = GetProcAddress(module, name);
  Fn fn;
  static_assert(sizeof(fn) == sizeof(proc), "function pointer size");
  std::memcpy(&fn, &proc, sizeof(fn));
  return fn;
}

TEST(PluginLoad, ExportsAreFoundByUndecoratedNameOnly) {
  Module dll = Load(L"probe_plugin.dll");
  ASSERT_TRUE(dll) << "LoadLibrary: " << GetLastError();
  const struct {
    const char* name;
    bool exported;
  } cases[] = {
      {"GetType", true},   {"InitDLL", true},      {"ProbeThreadNotifications", true},
      {"_GetType", false}, {"GetType@0", false},   {"_InitDLL", false},
      {"DllMain", false},  {"DllMain@12", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetProcAddress(dll.get(), c.name) != nullptr, c.exported) << c.name;
  }
}

TEST(PluginLoad, GetTypeReturnsOneObject) {
  Module dll = Load(L"probe_plugin.dll");
  ASSERT_TRUE(dll);
  auto get_type = Lookup<GetTypeFn>(dll.get(), "GetType");
  ASSERT_NE(get_type, nullptr);
  void* first = get_type();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(get_type(), first);
}

TEST(PluginLoad, InitDllRunsThreadsInsideTheDll) {
  Module dll = Load(L"probe_plugin.dll");
  ASSERT_TRUE(dll);
  auto init = Lookup<InitDllFn>(dll.get(), "InitDLL");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(), 500500);
}

TEST(PluginLoad, DisableThreadLibraryCallsStopsThreadNotifications) {
  const struct {
    const wchar_t* dll;
    bool notified;
  } cases[] = {
      {L"probe_plugin.dll", false},              // DllMain disables them
      {L"probe_plugin_thread_calls.dll", true},  // same code, left enabled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.notified ? "enabled" : "disabled"));
    Module dll = Load(c.dll);
    ASSERT_TRUE(dll) << "LoadLibrary: " << GetLastError();
    auto init = Lookup<InitDllFn>(dll.get(), "InitDLL");
    auto counts = Lookup<NotificationsFn>(dll.get(), "ProbeThreadNotifications");
    ASSERT_NE(init, nullptr);
    ASSERT_NE(counts, nullptr);

    std::thread host_thread([] {});  // a thread of the host process
    host_thread.join();
    ASSERT_EQ(init(), 500500);       // four threads started inside the DLL

    long attaches = -1;
    long detaches = -1;
    counts(&attaches, &detaches);
    if (c.notified) {
      EXPECT_GE(attaches, 5);
      EXPECT_GE(detaches, 5);
    } else {
      EXPECT_EQ(attaches, 0);
      EXPECT_EQ(detaches, 0);
    }
  }
}

}  // namespace
