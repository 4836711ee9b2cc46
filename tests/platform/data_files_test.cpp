// The one reader of data files: what the disk's refuses and why, and a reader of another kind
// (as a backend whose data is no folder installs one) serving the whole app.
#include "platform/core/data_files.h"
#include "platform/core/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/runtime.h"
#include "platform/audio/audio_player.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

TEST(DiskFiles, ReadsRegularFilesWholeAndRefusesTheRestUnopened)
{
    const std::string dir = ::testing::TempDir() + "/lk_data_files_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/folder");
    std::ofstream(dir + "/ten") << "0123456789";
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        size_t limit;
        ReadFault fault;
        size_t bytes;
    } cases[] = {
        {dir + "/ten", 10, ReadFault::none, 10},  // the limit itself is allowed
        {dir + "/ten", 9, ReadFault::too_large, 0},
        {dir + "/folder", 100, ReadFault::folder, 0},
        {dir + "/fifo", 100, ReadFault::not_regular, 0},  // would block if opened
        {"/dev/zero", 100, ReadFault::not_regular, 0},
        {dir + "/absent", 100, ReadFault::missing, 0},
    };
    const DiskFiles disk;
    for (const auto& c : cases) {
        const FileBytes f = disk.read(c.path, c.limit);
        EXPECT_EQ(f.fault, c.fault) << c.path << " at most " << c.limit;
        EXPECT_EQ(f.bytes.size(), c.bytes) << c.path;
    }
    EXPECT_EQ(disk.read(dir + "/ten", 9).size, 10u) << "a refusal says how large the file is";
    std::filesystem::remove_all(dir);
}

// What the program writes is whole or not there: a failure leaves no partial file under the
// name, and one that was there stays as it was.
TEST(OutputFile, AFailedWriteLeavesNothingUnderTheName)
{
    const std::string dir = ::testing::TempDir() + "/lk_output_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string kept = dir + "/kept.bin";
    std::ofstream(kept) << "old";
    {
        OutputFile out(kept);
        out.write("new bytes", 9);
        // Abandoned (as when a write has failed): the old file stays, and no part is left.
    }
    EXPECT_EQ(std::filesystem::file_size(kept), 3u);
    {
        OutputFile out(kept);
        out.write("new bytes", 9);
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(std::filesystem::file_size(kept), 9u);
    std::string error;
    EXPECT_FALSE(write_whole_file("/dev/full", "x", 1, &error));
    EXPECT_EQ(error, "/dev/full: write failed (No space left on device)");
    EXPECT_FALSE(write_whole_file(dir + "/no/such/x", "x", 1, &error));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u) << "no part file left behind";
    std::filesystem::remove_all(dir);
}

// Data from no folder: paths under a root that does not exist on disk, served from the
// shipped data folder by a reader of its own. Anything read past the reader would fail.
class PackFiles final : public DataFiles {
public:
    static constexpr const char* kRoot = "/pack-that-is-no-folder";
    FileBytes read(const std::string& path, size_t limit) const override
    {
        ++reads;
        const std::string root = kRoot;
        if (!path.starts_with(root + "/"))
            return {{}, ReadFault::missing, 0};
        return DiskFiles().read(LK_SOURCE_DIR + path.substr(root.size()), limit);
    }
    mutable std::atomic<int> reads{0};
};

TEST(DataFiles, AnAppRunsWhollyFromAReaderThatIsNoFolder)
{
    PackFiles pack;
    set_data_files(&pack);
    struct Restore {
        ~Restore() { set_data_files(nullptr); }
    } restore;
    RecordingHost host;
    AppParts parts(PackFiles::kRoot);
    ASSERT_NE(parts.metrics, nullptr) << "the font came through the reader";
    parts.make_app(host, false);
    parts.start("Record_Mode");
    EXPECT_GT(pack.reads.load(), 100) << "scenes, songs, theme, font and every clip";
    auto& c3 = parts.app->scene()->find("C3")->require<AudioPlayer>();
    ASSERT_TRUE(c3.clip() && c3.clip()->ready());
    EXPECT_GT(c3.clip()->frames(), 0u);
    parts.app->pointer_enter(*parts.app->scene()->find("C3"));
    EXPECT_TRUE(c3.playing());
    EXPECT_TRUE(host.diagnostics.empty()) << host.diagnostics.front();
}

}  // namespace
}  // namespace lk::test
