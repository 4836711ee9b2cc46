// The registry's joints: floats written back in their shortest form without to_chars, one
// op() for every argument kind, and fault places carried as parts rather than text.
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/clip.h"
#include "platform/automation/driver.h"
#include "platform/scene/field_error.h"
#include "platform/scene/json.h"
#include "platform/scene/loader.h"
#include "platform/scene/type_builder.h"

namespace lk::test {
namespace {

std::string to_chars_text(float v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

float from_bits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The host's to_chars is the reference: the browser's library lacks it, ours must agree
// with it digit for digit, or values read back by the driver would print differently.
TEST(ShortestFloat, AgreesWithToCharsOnEdgesPowersOfTwoAndRandomValues)
{
    const float edges[] = {0.0f,     -0.0f,   0.1f,        0.3f,     1.0f,      100.0f,        1e6f,
                           1e7f,     1e10f,   123456789.0f, 1.0f / 3, 16777216.0f, 16777217.0f, 0.001f,
                           1e-5f,    FLT_MIN, FLT_MAX,     -FLT_MAX, FLT_TRUE_MIN, 2.5f,
                           -1234.5f, 9.999999e-5f, 1e-4f,  0.5f,     3600.0f,   4.7683716e-07f};
    for (const float v : edges)
        EXPECT_EQ(shortest_float_text(v), to_chars_text(v)) << std::hexfloat << v;
    // Near powers of two the gap below is half the gap above: the nearest digits may not be
    // the correctly rounded ones.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        for (const float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)}) {
            if (std::isfinite(v)) {
                ASSERT_EQ(shortest_float_text(v), to_chars_text(v)) << std::hexfloat << v;
            }
        }
    }
    std::mt19937 rng(12);
    for (int i = 0; i < 200000; ++i) {
        const float v = from_bits(static_cast<uint32_t>(rng()));
        if (std::isfinite(v)) {
            ASSERT_EQ(shortest_float_text(v), to_chars_text(v)) << std::hexfloat << v;
        }
    }
}

TEST(ShortestFloat, JsonKeepsWholeValuesIntegersAndDropsWhatIsNotFinite)
{
    EXPECT_EQ(json_float(100.0f).dump(), "100");
    EXPECT_EQ(json_float(0.1f).dump(), "0.1");
    EXPECT_EQ(json_float(1e10f).dump(), "10000000000.0");
    EXPECT_TRUE(json_float(NAN).is_null());
    EXPECT_TRUE(json_float(-INFINITY).is_null());
}

TEST(FieldErrorPlace, PartsAreAddedInnermostFirstAndReadOutermostFirst)
{
    FieldError e("no object at path 'X'");
    EXPECT_STREQ(e.what(), "no object at path 'X'");
    EXPECT_EQ(e.place(), "");
    e.at_key("target").at_index(2).at_key("on_end").at_index(0);
    EXPECT_EQ(e.parts(), (std::vector<std::string>{"[0]", ".on_end", "[2]", ".target"}));
    EXPECT_EQ(e.place(), "[0].on_end[2].target");
    EXPECT_EQ(e.reason(), "no object at path 'X'");
    EXPECT_STREQ(e.what(), "[0].on_end[2].target: no object at path 'X'");
}

// A reason that itself begins with "." or "[" (here a clip folder given as a relative
// path) stays the reason: the field's name is not taken from the message.
TEST(FieldErrorPlace, AReasonStartingWithADotIsNotMistakenForAPlace)
{
    Registry registry;
    register_engine_types(registry);
    ClipLibrary clips("./no-such-folder");
    const std::string fault = check_scene_text(
        R"({"scene": "S", "objects": [{"name": "A", "components": [{"kind": "AudioPlayer", "clip": "x.ogg"}]}]})",
        "t.json", registry, clips);
    EXPECT_EQ(fault.rfind("t.json: A: AudioPlayer.clip: ./no-such-folder/x.ogg", 0), 0u) << fault;
}

class Ops final : public Component {
public:
    LK_KIND(Ops)
    std::string seen;
    void none() { seen = "none"; }
    int32_t counted() { return static_cast<int32_t>((seen = "counted").size()); }
    void whole(int32_t v) { seen = "whole " + std::to_string(v); }
    void number(float v) { seen = "number " + shortest_float_text(v); }
    void flag(bool v) { seen = v ? "flag on" : "flag off"; }
    void text(const std::string& v) { seen = "text " + v; }
};

// Each argument kind, its range where it has one, and the value arriving at the function.
TEST(OneOp, EveryArgumentKindIsRegisteredAndInvokedThroughTheSameCall)
{
    Registry registry;
    registry.add<Ops>([](TypeBuilder<Ops>& b) {
        b.op("none", &Ops::none)
            .op("counted", &Ops::counted)
            .op("whole", &Ops::whole, Range{-3, 3})
            .op("number", &Ops::number, Range{0, 1})
            .op("flag", &Ops::flag)
            .op("text", &Ops::text);
    });
    const TypeInfo& t = *registry.type("Ops");
    struct Case {
        const char* op;
        ArgKind kind;
        bool ranged;
        ArgValue arg;
        const char* seen;
    };
    const Case cases[] = {
        {"none", ArgKind::none, false, {}, "none"},
        {"counted", ArgKind::none, false, {}, "counted"},
        {"whole", ArgKind::int32, true, int32_t{-3}, "whole -3"},
        {"number", ArgKind::float32, true, 0.25f, "number 0.25"},
        {"flag", ArgKind::boolean, false, true, "flag on"},
        {"text", ArgKind::string, false, std::string("hi"), "text hi"},
    };
    Ops ops;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const OperationInfo* op = t.operation(c.op);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->arg, c.kind);
        EXPECT_EQ(op->range.has_value(), c.ranged);
        op->invoke(ops, c.arg);
        EXPECT_EQ(ops.seen, c.seen);
    }
    EXPECT_EQ(t.operation("whole")->range->min, -3);
    EXPECT_EQ(t.operation("number")->range->max, 1);
}

class NoFrames final : public FrameRunner {
public:
    void run_frames(uint64_t) override {}
    double fps() const override { return 60; }
};

class NoScenes final : public SceneSource {
public:
    size_t scene_count() const override { return 0; }
    std::string scene_name(size_t) const override { return {}; }
    std::unique_ptr<Scene> build(App&, size_t) override { return nullptr; }
};

// A driver attached to an app with no scenes and no frames: for what the driver itself says.
struct BareDriver {
    BareDriver() { driver.attach(app, frames); }
    Registry registry;
    std::ostringstream out, diag;
    Driver driver{registry, out, diag};
    NoScenes scenes;
    App app{driver, scenes};
    NoFrames frames;
};

// Every command --help lists is one the driver runs, and a line with too few words gets
// that same usage back.
TEST(DriverCommands, HelpAndUsageErrorsComeFromOneTable)
{
    BareDriver bare;
    Driver& driver = bare.driver;
    std::ostringstream& out = bare.out;

    std::istringstream help(Driver::command_help());
    std::string line;
    std::getline(help, line);  // the heading
    int commands = 0;
    while (std::getline(help, line)) {
        ASSERT_TRUE(line.starts_with("  ")) << line;
        const std::string usage = line.substr(2, line.find("  ", 2) - 2);
        const std::string name = usage.substr(0, usage.find(' '));
        SCOPED_TRACE(name);
        out.str("");
        driver.execute(name);
        EXPECT_EQ(out.str(), "error usage: " + usage + "\n");
        ++commands;
    }
    EXPECT_GE(commands, 13);
    out.str("");
    driver.execute("shot a.png 100");
    EXPECT_EQ(out.str(), "error usage: shot FILE.png [WIDTH HEIGHT]\n");
    out.str("");
    driver.execute("frame 1");
    EXPECT_EQ(out.str(), "error unknown command 'frame'\n");
}

// A line longer than any script needs is refused and not held whole; the next line runs.
TEST(DriverCommands, ALineTooLongIsRefusedAndTheNextRuns)
{
    BareDriver bare;
    Driver& driver = bare.driver;
    std::ostringstream& out = bare.out;
    const std::string at_limit = "key back" + std::string(Driver::kMaxLineLength - 8, ' ');
    std::istringstream script("frame" + std::string(Driver::kMaxLineLength, 's') + "\n" + at_limit + "\nframe 1");
    EXPECT_EQ(driver.run(script), 1);
    EXPECT_EQ(out.str(), "error a line longer than " + std::to_string(Driver::kMaxLineLength) +
                             " characters: not run\nerror unknown command 'frame'\n")
        << "the line at the limit ran (key back prints nothing), and so did the last";
}

// The command a line names, as the driver reads it: what a host that runs some commands its
// own way (the page, its frames) must see.
TEST(DriverCommands, TheCommandWordIsReadAsTheDriverReadsIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"frames 2", "frames"},   {"\"frames\" 2", "frames"}, {"\fframes 2", "frames"}, {"frames\r2", "frames"},
        {"\twait 1", "wait"},    {"framesx 2", "framesx"},   {"# frames 2", ""},       {"", ""},
        {"\"frames 2", ""},      {"  tap \"#C3\"", "tap"},
    };
    for (const auto& [line, word] : cases)
        EXPECT_EQ(Driver::command_word(line), word) << line;
}

}  // namespace
}  // namespace lk::test
