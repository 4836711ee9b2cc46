// The desktop host's web addresses: only http and https are handed on, and the opener gets the
// address as its one argument, never through a shell (a stand-in xdg-open records what it got).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/backends/sdl/sdl_backend.h"

namespace lk::test {
namespace {

class OpenUrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_);
        const std::string opener = dir_ + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << dir_ << "/got.tmp\"\nmv \"" << dir_
                              << "/got.tmp\" \"" << dir_ << "/got\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", old_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    // What the opener was given, once it has run (it runs apart from the caller).
    std::string got(int wait_ms = 5000) const
    {
        for (int i = 0; i < wait_ms / 20 && !std::filesystem::exists(dir_ + "/got"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir_ + "/got");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_ = ::testing::TempDir() + "/lk_open_url_" + std::to_string(::getpid());
    std::string old_path_;
};

TEST_F(OpenUrl, AWebAddressReachesTheOpenerAsOneArgumentWithItsShellCharactersUntouched)
{
    const std::string address = "https://example.org/a b?x=1&y=$(touch " + dir_ + "/ran);'\"`";
    std::string error;
    ASSERT_TRUE(open_web_address(address, &error)) << error;
    EXPECT_EQ(got(), "1\n" + address + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ran")) << "a shell ran the address";
}

TEST_F(OpenUrl, AnythingButHttpOrHttpsIsRefusedBeforeTheOpenerRuns)
{
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", " https://example.org", "HTTPS-ish",
                                "/usr/bin/xterm", "", "ftp://example.org", "httpx://example.org"}) {
        std::string error;
        EXPECT_FALSE(open_web_address(address, &error)) << address;
        EXPECT_EQ(error, "not a web address") << address;
    }
    EXPECT_EQ(got(300), "") << "the opener ran";
}

}  // namespace
}  // namespace lk::test
