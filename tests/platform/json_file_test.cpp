// The reader every data file goes through: faults of the text itself (syntax, numbers
// beyond a double, nesting, size) and files that are not files are LoadErrors naming the
// file and the place, never an exception of the JSON library or an endless read.
#include "platform/scene/json_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace lk::test {
namespace {

std::string fault(const std::string& text)
{
    try {
        parse_json_text(text, "f.json");
    } catch (const LoadError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonText, FaultsNameTheFileLineAndColumnWhereTheyStart)
{
    const std::string digits(400, '9');
    struct Case {
        const char* what;
        std::string text, message;  // message after "f.json: -: -: "
    };
    const Case cases[] = {
        {"beyond a double", "{\"a\":\n  [1, 1e309]}", "invalid JSON at line 2, column 7: number out of range: 1e309"},
        {"below a double", "[-1e309]", "invalid JSON at line 1, column 2: number out of range: -1e309"},
        {"400 digits", "[" + digits + "]",
         "invalid JSON at line 1, column 2: number out of range: " + digits.substr(0, 40) + "..."},
        {"a syntax error", "{\n  \"a\": 1,\n}", "invalid JSON at line 3, column 1: syntax error while parsing object key"},
        {"nothing", "", "invalid JSON at line 1, column 1: syntax error while parsing value"},
        {"too deep", std::string(kMaxJsonDepth + 1, '['),
         "invalid JSON at line 1, column 513: nested deeper than 512 lists and objects"},
        {"too deep past a string of brackets", "[\"[[[{{{\\\"\"," + std::string(kMaxJsonDepth, '['),
         "invalid JSON at line 1, column 524: nested deeper than 512 lists and objects"},
    };
    for (const Case& c : cases) {
        const std::string msg = fault(c.text);
        EXPECT_EQ(msg.substr(0, 14 + c.message.size()), "f.json: -: -: " + c.message) << c.what;
    }
    // Valid text at the limits parses.
    EXPECT_EQ(fault(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')), "");
    EXPECT_EQ(parse_json_text("[1e308, -1e-400, 18446744073709551615]", "f.json").dump(),
              "[1e+308,-0.0,18446744073709551615]");
}

TEST(JsonFile, AFolderADeviceAHugeFileAndAMissingOneAreRefusedByName)
{
    const std::string dir = ::testing::TempDir() + "/lk_json_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/folder.json");
    // A FIFO with no writer would block whoever opens it for reading: it is refused unopened.
    ASSERT_EQ(::mkfifo((dir + "/fifo.json").c_str(), 0600), 0);
    {
        std::ofstream big(dir + "/big.json");
        big << std::string(kMaxJsonFileBytes - 2, ' ') << "{}";
    }
    EXPECT_TRUE(read_json_file(dir + "/big.json").empty());
    std::ofstream(dir + "/big.json", std::ios::app) << ' ';
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/folder.json", "is a folder, not a file"},
        {dir + "/big.json", "larger than 4 MB"},
        {"/dev/zero", "not a regular file"},
        {dir + "/fifo.json", "not a regular file"},
        {dir + "/absent.json", "cannot open the file"},
    };
    for (const auto& [path, why] : cases) {
        try {
            read_json_file(path);
            ADD_FAILURE() << "read " << path;
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": -: -: " + why);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lk::test
