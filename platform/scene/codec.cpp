#include "platform/scene/codec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/errors.h"
#include "platform/scene/json.h"

namespace lk {

// ---- shortest float text

namespace {

// Decimal digits without trailing zeros and the exponent of the first one: 1.25e3 is
// {"125", 3}.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The fewest significant digits that read back as `v` (positive, finite), and of those the
// nearest to it, ties to even: what std::to_chars gives. printf's correctly rounded digits
// are that whenever they read back; near a power of two, where the gap below is half the
// gap above, only a neighbour of them may.
Decimal shortest_digits(float v)
{
    for (int n = 1; n <= 9; ++n) {
        char sci[48];
        std::snprintf(sci, sizeof sci, "%.*e", n - 1, static_cast<double>(v));
        std::string mantissa;
        const char* p = sci;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.')
                mantissa += *p;
        const int exp10 = std::atoi(p + 1) - (n - 1);
        const unsigned long long m = std::strtoull(mantissa.c_str(), nullptr, 10);
        bool found = false;
        unsigned long long best = 0;
        double best_distance = 0;
        for (const unsigned long long c : {m, m - 1, m + 1}) {
            if (c == 0 || (found && best == m))
                continue;
            const std::string text = std::to_string(c) + "e" + std::to_string(exp10);
            if (std::strtof(text.c_str(), nullptr) != v)
                continue;
            const double distance = std::fabs(std::strtod(text.c_str(), nullptr) - static_cast<double>(v));
            if (!found || distance < best_distance) {
                found = true;
                best = c;
                best_distance = distance;
            }
        }
        if (found) {
            Decimal d{std::to_string(best), exp10};
            while (d.digits.size() > 1 && d.digits.back() == '0') {
                d.digits.pop_back();
                ++d.exponent;
            }
            d.exponent += static_cast<int>(d.digits.size()) - 1;
            return d;
        }
    }
    // Nine digits always read back; not reached.
    return {"0", 0};
}

}  // namespace

std::string shortest_float_text(float v)
{
    if (v == 0)
        return std::signbit(v) ? "-0" : "0";
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    const Decimal d = shortest_digits(std::fabs(v));
    const int k = static_cast<int>(d.digits.size()), x = d.exponent;

    std::string sci = d.digits.substr(0, 1);
    if (k > 1)
        sci += "." + d.digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", x < 0 ? '-' : '+', std::abs(x));
    sci += exp_text;

    std::string fixed;
    if (x > k - 1) {
        // As many characters either way, so the exact digits: only whole values get here.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(v)));
        fixed = whole;
    } else if (x == k - 1) {
        fixed = d.digits;
    } else if (x >= 0) {
        fixed = d.digits.substr(0, static_cast<size_t>(x) + 1) + "." + d.digits.substr(static_cast<size_t>(x) + 1);
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-x - 1), '0') + d.digits;
    }

    // The shorter form, the fixed one on a tie.
    return (v < 0 ? "-" : "") + (fixed.size() <= sci.size() ? fixed : sci);
}

Json json_float(float v)
{
    if (!std::isfinite(v))
        return nullptr;
    // Parsed, so a whole value stays a JSON integer ("100", not 100.0).
    return Json::parse(shortest_float_text(v));
}

// ---- JSON access for the codec templates

namespace json_io {

bool is_null(const Json& j) { return j.is_null(); }

size_t list_size(const Json& j, const std::string& expected)
{
    if (!j.is_array())
        throw FieldError("expected " + expected);
    return j.size();
}

const Json& item(const Json& j, size_t i) { return j[i]; }
void set_null(Json& out) { out = nullptr; }
void set(Json& out, bool v) { out = v; }
void set(Json& out, int32_t v) { out = v; }
void set(Json& out, float v) { out = json_float(v); }
void set(Json& out, const std::string& v) { out = v; }
void make_list(Json& out) { out = Json::array(); }

Json& append(Json& out)
{
    out.push_back(nullptr);
    return out.back();
}

}  // namespace json_io

void save_object_path(const SceneObject* o, Json& out)
{
    out = o ? Json(o->path()) : Json(nullptr);
}

// ---- codecs

namespace {

// A JSON integer as a 64-bit value; false when it is not one or does not fit.
bool whole_value(const Json& j, int64_t& out)
{
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (!j.is_number_integer())
        return false;
    out = j.get<int64_t>();
    return true;
}

bool whole_in(const Json& j, double min, double max, int64_t& out)
{
    return whole_value(j, out) && static_cast<double>(out) >= min && static_cast<double>(out) <= max;
}

// A JSON number checked as a double before it becomes a float: a cast of a value beyond
// the float's range is undefined.
bool number_in(const Json& j, double min, double max, double& out)
{
    if (!j.is_number())
        return false;
    out = j.get<double>();
    return std::isfinite(out) && out >= min && out <= max;
}

}  // namespace

void Codec<bool>::load(bool& v, const Json& j, LoadContext&)
{
    if (!j.is_boolean())
        throw FieldError(std::string("expected ") + expected);
    v = j.get<bool>();
}

void Codec<int32_t>::load(int32_t& v, const Json& j, LoadContext&)
{
    int64_t x = 0;
    if (!whole_in(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), x))
        throw FieldError(std::string("expected ") + expected);
    v = static_cast<int32_t>(x);
}

void Codec<float>::load(float& v, const Json& j, LoadContext&)
{
    double x = 0;
    if (!number_in(j, -FLT_MAX, FLT_MAX, x))
        throw FieldError(std::string("expected ") + expected);
    v = static_cast<float>(x);
}

void RangedCodec<int32_t>::load(int32_t& v, const Json& j, const Range& r)
{
    int64_t x = 0;
    const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (!whole_in(j, std::max(r.min, lo), std::min(r.max, hi), x))
        throw FieldError("expected " + expected(r));
    v = static_cast<int32_t>(x);
}

void RangedCodec<float>::load(float& v, const Json& j, const Range& r)
{
    double x = 0;
    if (!number_in(j, r.min, r.max, x))
        throw FieldError("expected " + expected(r));
    v = static_cast<float>(x);
}

void Codec<std::string>::load(std::string& v, const Json& j, LoadContext&)
{
    if (!j.is_string())
        throw FieldError(std::string("expected ") + expected);
    v = j.get<std::string>();
}

void Codec<Color>::load(Color& v, const Json& j, LoadContext&)
{
    auto fail = [] { return FieldError(std::string("expected ") + expected); };
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw fail();
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        double x = 0;
        if (!number_in(j[i], 0, 1, x))
            throw fail();
        c[i] = static_cast<float>(x);
    }
    v = {c[0], c[1], c[2], c[3]};
}

void Codec<Color>::save(const Color& c, Json& out)
{
    out = Json::array({json_float(c.r), json_float(c.g), json_float(c.b), json_float(c.a)});
}

void Codec<Picture>::load(Picture& v, const Json& j, LoadContext&)
{
    if (j.is_null()) {
        v.name.clear();
        return;
    }
    if (!j.is_string() || j.get<std::string>().empty())
        throw FieldError(std::string("expected ") + expected + " or null");
    v.name = j.get<std::string>();
}

void Codec<Picture>::save(const Picture& p, Json& out)
{
    out = p.name.empty() ? Json(nullptr) : Json(p.name);
}

const char* clip_name_fault(std::string_view name)
{
    if (name.empty())
        return "not an empty name";
    if (name.front() == '/' || name.front() == '\\')
        return "not an absolute path";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\')
            return "without control characters or '\\'";
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part == "..")
            return "without '..'";
        if (part.empty() || part == ".")
            return "without empty or '.' parts";
        start = slash + 1;
    }
    return nullptr;
}

void Codec<ClipPtr>::load(ClipPtr& v, const Json& j, LoadContext& ctx)
{
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string())
        throw FieldError(std::string("expected ") + expected + " or null");
    const auto name = j.get<std::string>();
    if (const char* fault = clip_name_fault(name))
        throw FieldError(std::string("expected ") + expected + ", " + fault);
    try {
        v = ctx.clips().load(name);
    } catch (const LoadError& e) {
        throw FieldError(e.what());
    }
}

void Codec<ClipPtr>::save(const ClipPtr& c, Json& out)
{
    out = c ? Json(c->name) : Json(nullptr);
}

}  // namespace lk
