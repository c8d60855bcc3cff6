// Project files on disk: a failed load leaves the memory as it was, saving
// goes through an exclusive temporary file and keeps the old file whole on
// failure, and input is read once, whatever kind of file it comes from.
//
// This program's global operator new and delete count the live blocks,
// natively. On Windows each library links a C++ runtime of its own, whose
// blocks the count does not see, so there the count is not kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

#include "framework/file_io.h"
#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "persistence/persistence_mocks.h"
#include "persistence/project_builder.h"
#include "vop/guids.h"

#if !defined(_WIN32)

#include "support/replaced_new.h"

namespace {

std::atomic<long> g_live{0};

}  // namespace

void* vop_test::ReplacedAllocate(std::size_t size, vop_test::NewForm) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void vop_test::ReplacedRelease(void* p) {
    if (p == nullptr) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

#endif

namespace {

using ::testing::HasSubstr;

void RegisterTypes(Kel_Framework& fw) {
    fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector", [] { return new Vop_VectorChannel(); });
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                    [] { return static_cast<Kel_Channel*>(InitDLL()); });
}

#if !defined(_WIN32)

Bytes LinkTo(std::uint32_t child) {
    Bytes link;
    AppendU32(link, 1);
    AppendGuid(link, vop::VectorChannelGuid);
    AppendU32(link, 0);
    AppendU32(link, child);
    return link;
}

// Two operators and a vector channel, no shared channels: each operator
// created by the load asks the framework for the shared device and cursor
// channels, which the framework then creates. The second operator's link
// points past the end, so the load fails after everything was created.
Bytes FileThatFailsLate() {
    ProjectFileLayout layout;
    layout.channels = {
        {vop::VectorChannelGuid, {}, {{"KNAM", {'v'}}}},
        {vop::VectorOperatorGuid, {}, {{"KNAM", {'a'}}, {"KLNK", LinkTo(0)}, {"VEOT", BytesOf<std::int32_t>(3)}}},
        {vop::VectorOperatorGuid, {}, {{"KNAM", {'b'}}, {"KLNK", LinkTo(9)}, {"VEOT", BytesOf<std::int32_t>(3)}}},
    };
    return layout.Build();
}

TEST(FailedLoad, LeavesAsManyLiveAllocationsAsBefore) {
    Kel_Framework fw;
    RegisterTypes(fw);
    fw.AddChannel(vop::VectorChannelGuid);
    const Bytes late = FileThatFailsLate();
    std::string error;
    error.reserve(4096);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const long before = g_live.load();
        EXPECT_FALSE(Kel_LoadProject(fw, late.data(), late.size(), &error));
        EXPECT_THAT(error, HasSubstr("refers to channel 9"));
        EXPECT_EQ(g_live.load(), before) << "blocks kept by a failed load";
        EXPECT_EQ(fw.FindSharedChannel(vop::DeviceChannelGuid), nullptr);
    }
    // Every prefix of the file fails too, and keeps nothing either.
    const long before = g_live.load();
    for (std::size_t size = 0; size < late.size(); ++size) {
        const Bytes cut(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(Kel_LoadProject(fw, cut.data(), cut.size(), &error)) << size;
    }
    EXPECT_EQ(g_live.load(), before);
    ASSERT_EQ(fw.Channels().size(), 1u);
}
#endif

// Past a few blocks or links the checks for repeats hash instead of
// looking through what came before: repeats are found there too, with the
// place of the first.
TEST(ManyItems, RepeatedBlocksAndLinksAreFoundAmongMany) {
    for (int repeatAt : {3, 20, 40}) {
        SCOPED_TRACE(repeatAt);
        ProjectFileLayout blocks;
        std::vector<BlockLayout> list;
        for (int i = 0; i < 40; ++i) list.emplace_back(std::string("B") + char('A' + i % 26) + char('A' + i / 26) + "x", Bytes{});
        list.emplace_back(list[std::size_t(repeatAt) - 1].tag, Bytes{});
        blocks.channels = {{vop::FloatChannelGuid, {}, list}};
        const Bytes file = blocks.Build();
        Kel_Framework fw;
        std::string error;
        EXPECT_FALSE(Kel_LoadProject(fw, file.data(), file.size(), &error));
        EXPECT_THAT(error, HasSubstr("offset " + std::to_string(blocks.BlockOffset(0, 40)) + ": block \"" +
                                     list[std::size_t(repeatAt) - 1].tag + "\" appears twice (first at offset " +
                                     std::to_string(blocks.BlockOffset(0, std::size_t(repeatAt) - 1)) + ")"));

        ProjectFileLayout links;
        Bytes entries;
        AppendU32(entries, 41);
        for (int i = 0; i < 41; ++i) {
            AppendGuid(entries, vop::VectorChannelGuid);
            AppendU32(entries, static_cast<std::uint32_t>(i < 40 ? i : repeatAt - 1));
            AppendU32(entries, 0);
        }
        links.channels = {{vop::VectorChannelGuid, {}, {}},
                          {vop::VectorOperatorGuid, {}, {{"KLNK", entries}}}};
        const Bytes linked = links.Build();
        RegisterTypes(fw);
        EXPECT_FALSE(Kel_LoadProject(fw, linked.data(), linked.size(), &error));
        EXPECT_THAT(error, HasSubstr("link 40 (9D045960-EAC2-4C40-9BBF-10F32F7FA305, index " +
                                     std::to_string(repeatAt - 1) + ")"));
        EXPECT_THAT(error, HasSubstr("repeats an earlier link"));
    }
}

#if !defined(_WIN32)

namespace fs = std::filesystem;

class Folder : public ::testing::Test {
protected:
    Folder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() / ("kel-file-io-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() override {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string At(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path path_;
};

using ReplaceFile = Folder;

TEST_F(ReplaceFile, NeverWritesThroughALinkAtTheOldTemporaryName) {
    Write("victim", "precious");
    fs::create_symlink(At("victim"), At("project.vop.saving"));
    Write("project.vop", "old");
    std::string error;
    ASSERT_TRUE(Kel_ReplaceFile(At("project.vop"), "new", 3, &error)) << error;
    EXPECT_EQ(Read("project.vop"), "new");
    EXPECT_EQ(Read("victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(At("project.vop.saving")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"project.vop", "project.vop.saving", "victim"}));
}

TEST_F(ReplaceFile, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
    Write("victim", "precious");
    fs::create_symlink(At("victim"), At("project.vop"));
    std::string error;
    ASSERT_TRUE(Kel_ReplaceFile(At("project.vop"), "new", 3, &error)) << error;
    EXPECT_FALSE(fs::is_symlink(At("project.vop")));
    EXPECT_EQ(Read("project.vop"), "new");
    EXPECT_EQ(Read("victim"), "precious");
}

TEST_F(ReplaceFile, KeepsTheModeOfTheOldFileAndGivesANewOneTheUmasksMode) {
    Write("kept.vop", "old");
    ASSERT_EQ(::chmod(At("kept.vop").c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(Kel_ReplaceFile(At("kept.vop"), "new", 3, &error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(At("kept.vop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The permission bits only: a set-user-ID file replaced is no longer one.
    ASSERT_EQ(::chmod(At("kept.vop").c_str(), 06755), 0);
    ASSERT_TRUE(Kel_ReplaceFile(At("kept.vop"), "new", 3, &error)) << error;
    ASSERT_EQ(::stat(At("kept.vop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    const mode_t mask = ::umask(022);
    ASSERT_TRUE(Kel_ReplaceFile(At("fresh.vop"), "new", 3, &error)) << error;
    ::umask(mask);
    ASSERT_EQ(::stat(At("fresh.vop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A write that fails half way, as on a full disk: the file size limit
// makes the write of the temporary file fail (in a child process, whose
// limit and signals do not touch this one).
TEST_F(ReplaceFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string old(5000, 'o');
    Write("project.vop", old);
    const std::string target = At("project.vop");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string bytes(100000, 'n');
        std::string error;
        const bool saved = Kel_ReplaceFile(target, bytes.data(), bytes.size(), &error);
        const bool named = error.find("cannot write ") != std::string::npos;
        ::_exit(saved ? 1 : named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded; 2: the message names no write";
    EXPECT_EQ(Read("project.vop"), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"project.vop"});
}

// Any name the folder takes: the temporary's name is shortened to fit.
TEST_F(ReplaceFile, TakesTheLongestNameAFolderTakes) {
    const std::string name = std::string(251, 'n') + ".vop";
    std::string error;
    ASSERT_TRUE(Kel_ReplaceFile(At(name), "new", 3, &error)) << error;
    EXPECT_EQ(Read(name), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
}

TEST_F(ReplaceFile, RefusesFoldersAndMissingFoldersWithAMessage) {
    fs::create_directory(At("sub.vop"));
    std::string error;
    EXPECT_FALSE(Kel_ReplaceFile(At("sub.vop"), "x", 1, &error));
    EXPECT_THAT(error, HasSubstr("it is a folder"));
    EXPECT_FALSE(Kel_ReplaceFile(At("missing/x.vop"), "x", 1, &error));
    EXPECT_THAT(error, HasSubstr("cannot create a temporary file beside " + At("missing/x.vop")));
    EXPECT_EQ(Names(), std::vector<std::string>{"sub.vop"});
}

using ReadFile = Folder;

TEST_F(ReadFile, RefusesFoldersDevicesAndWhatIsTooLong) {
    std::vector<unsigned char> bytes;
    std::string error;
    fs::create_directory(At("x.vop"));
    EXPECT_FALSE(Kel_ReadFileLimited(At("x.vop"), 100, &bytes, &error));
    EXPECT_EQ(error, At("x.vop") + ": is a folder, not a file that can be read");
    EXPECT_FALSE(Kel_ReadFileLimited("/dev/null", 100, &bytes, &error));
    EXPECT_EQ(error, "/dev/null: is a device, not a file that can be read");
    EXPECT_FALSE(Kel_ReadFileLimited(At("absent"), 100, &bytes, &error));
    EXPECT_THAT(error, HasSubstr("cannot open " + At("absent") + ": "));

    Write("ten", "0123456789");
    ASSERT_TRUE(Kel_ReadFileLimited(At("ten"), 10, &bytes, &error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    EXPECT_FALSE(Kel_ReadFileLimited(At("ten"), 9, &bytes, &error));
    EXPECT_EQ(error, At("ten") + ": more than 9 bytes, more than this input may hold");
    EXPECT_FALSE(Kel_ReadFileLimited(At("ten"), 10, nullptr, &error));
    EXPECT_EQ(error, At("ten") + ": no output buffer");
    // Refused before it is opened: opening a named pipe with no writer
    // would wait for one.
    // (A writer that comes and goes while the call runs lets a read that
    // did open it end at once instead of waiting.)
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    std::atomic<bool> called{false};
    std::thread writer([&] {
        while (!called) {
            const int fd = ::open(At("pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(Kel_ReadFileLimited(At("pipe"), 10, nullptr, &error));
    called = true;
    writer.join();
    EXPECT_EQ(error, At("pipe") + ": no output buffer");
    fs::remove(At("pipe"));
    // An open descriptor likewise: nothing is read from it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    EXPECT_FALSE(Kel_ReadDescriptorLimited(ends[0], std::string("input"), 10, nullptr, &error));
    EXPECT_EQ(error, "input: no output buffer");
    char left[4];
    EXPECT_EQ(::read(ends[0], left, sizeof left), 3);
    ::close(ends[0]);
    // A sparse file far past the limit is refused by its size, unread.
    { std::ofstream(At("sparse"), std::ios::binary); }
    fs::resize_file(At("sparse"), kKelProjectMaxFileBytes + 1);
    Kel_Framework fw;
    EXPECT_FALSE(Kel_LoadProjectFile(fw, At("sparse"), &error));
    EXPECT_THAT(error, HasSubstr("more than 268435456 bytes"));
}

TEST_F(ReadFile, ReadsPipesOnceAndStopsAtTheLimit) {
    // The writer's writes after the reader closed its end fail, instead of
    // ending the program.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        const std::string chunk(1000, 'p');
        for (int i = 0; i < 100; ++i) {
            if (::write(ends[1], chunk.data(), chunk.size()) < 0) break;
        }
        ::close(ends[1]);
    });
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(Kel_ReadDescriptorLimited(ends[0], "<stdin>", 5000, &bytes, &error));
    EXPECT_EQ(error, "<stdin>: more than 5000 bytes, more than this input may hold");
    ::close(ends[0]);  // the writer's next write fails, and it stops
    writer.join();

    // A named pipe is read like any pipe, waiting for its writer.
    ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
    std::thread fifoWriter([&] { std::ofstream(At("fifo"), std::ios::binary) << "through a fifo"; });
    EXPECT_TRUE(Kel_ReadFileLimited(At("fifo"), 100, &bytes, &error)) << error;
    fifoWriter.join();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "through a fifo");
}

#endif

}  // namespace
