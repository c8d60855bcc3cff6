// Loads the probe plug-in DLL the way a host does (LoadLibrary +
// GetProcAddress by plain name) and checks what its DllMain and static
// runtimes do.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

namespace {

struct ProbeReport {  // as in probe_plugin.cpp
  int disable_thread_calls_result;
  unsigned long disable_thread_calls_error;
  long thread_attaches;
  long thread_detaches;
  long thread_local_destructions;
};

using GetTypeFn = void* (*)();
using IntFn = int (*)();
using ReportFn = void (*)(ProbeReport*);

struct FreeModule {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule>;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  FARPROC proc = GetProcAddress(module, name);
  Fn fn;
  static_assert(sizeof(fn) == sizeof(proc), "function pointer size");
  std::memcpy(&fn, &proc, sizeof(fn));
  return fn;
}

class PluginLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_.reset(LoadLibraryW(L"probe_plugin.dll"));
    ASSERT_TRUE(dll_) << "LoadLibrary: " << GetLastError();
    get_report_ = Lookup<ReportFn>(dll_.get(), "ProbeGetReport");
    ASSERT_NE(get_report_, nullptr);
  }

  ProbeReport Report() const {
    ProbeReport r{};
    get_report_(&r);
    return r;
  }

  Module dll_;
  ReportFn get_report_ = nullptr;
};

TEST_F(PluginLoad, ExportsAreFoundByUndecoratedNameOnly) {
  const struct {
    const char* name;
    bool exported;
  } cases[] = {
      {"GetType", true},    {"InitDLL", true},          {"ProbeGetReport", true},
      {"_GetType", false},  {"GetType@0", false},       {"_InitDLL", false},
      {"DllMain", false},   {"DllMain@12", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetProcAddress(dll_.get(), c.name) != nullptr, c.exported) << c.name;
  }
}

TEST_F(PluginLoad, GetTypeReturnsOneObject) {
  auto get_type = Lookup<GetTypeFn>(dll_.get(), "GetType");
  ASSERT_NE(get_type, nullptr);
  void* first = get_type();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(get_type(), first);
}

TEST_F(PluginLoad, InitDllRunsThreadsInsideTheDll) {
  auto init = Lookup<IntFn>(dll_.get(), "InitDLL");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(), 500500);
}

TEST_F(PluginLoad, DisableThreadLibraryCallsIsRefusedBecauseOfTheTlsDirectory) {
  // The mingw-w64 runtime always gives the DLL a TLS directory...
  auto base = reinterpret_cast<const unsigned char*>(dll_.get());
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  EXPECT_NE(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress, 0u);
  // ...and the loader will not stop notifications for such a module.
  const ProbeReport r = Report();
  EXPECT_EQ(r.disable_thread_calls_result, FALSE);
  EXPECT_EQ(r.disable_thread_calls_error, static_cast<unsigned long>(ERROR_MOD_NOT_FOUND));
}

TEST_F(PluginLoad, ThreadNotificationsStillArriveAndAreHarmless) {
  auto init = Lookup<IntFn>(dll_.get(), "InitDLL");
  ASSERT_NE(init, nullptr);
  const ProbeReport before = Report();
  std::thread host_thread([] {});  // a thread of the host process
  host_thread.join();
  ASSERT_EQ(init(), 500500);       // four threads started inside the DLL
  const ProbeReport after = Report();
  EXPECT_GE(after.thread_attaches - before.thread_attaches, 5);
  EXPECT_GE(after.thread_detaches - before.thread_detaches, 5);
}

TEST_F(PluginLoad, ThreadLocalsOfHostThreadsAreDestroyed) {
  // What the notifications are good for: the DLL's thread_local objects are
  // destroyed when a host thread that used them ends.
  auto touch = Lookup<IntFn>(dll_.get(), "ProbeTouchThreadLocal");
  ASSERT_NE(touch, nullptr);
  const long before = Report().thread_local_destructions;
  int uses = 0;
  std::thread host_thread([&] {
    touch();
    uses = touch();
  });
  host_thread.join();
  EXPECT_EQ(uses, 2);
  EXPECT_EQ(Report().thread_local_destructions - before, 1);
}

}  // namespace
