#include "platform/scene/json_file.h"

#include "platform/core/data_files.h"
#include "platform/core/errors.h"

namespace lk {

namespace {

// Builds the document as nlohmann's own parser does, but keeps where a fault was instead of
// throwing it (an out-of-range number would otherwise lose its place), and stops at a depth.
class DomBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    explicit DomBuilder(Json& root) : Base(root, false) {}

    bool start_object(std::size_t n) { return deeper() && Base::start_object(n); }
    bool start_array(std::size_t n) { return deeper() && Base::start_array(n); }
    bool end_object()
    {
        --depth_;
        return Base::end_object();
    }
    bool end_array()
    {
        --depth_;
        return Base::end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex)
    {
        failed = true;
        if (ex.id == 406) {
            // A number that does not fit a double: the place is where its token starts.
            offset = position >= token.size() ? position - token.size() : 0;
            what = "number out of range: " + (token.size() > 40 ? token.substr(0, 40) + "..." : token);
        } else {
            offset = position > 0 ? position - 1 : 0;
            what = ex.what();
            if (const size_t p = what.find("syntax error"); p != std::string::npos)
                what = what.substr(p);
        }
        return false;
    }

    bool failed = false;
    bool too_deep = false;
    size_t offset = 0;
    std::string what;

private:
    bool deeper()
    {
        if (++depth_ <= kMaxJsonDepth)
            return true;
        too_deep = true;
        return false;
    }
    int depth_ = 0;
};

// Where the first array or object past the depth limit opens. Only called on text that is
// valid JSON up to that point, so strings are told apart from brackets reliably.
size_t offset_past_depth(std::string_view text)
{
    int depth = 0;
    bool in_string = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

[[noreturn]] void fail_at(const std::string& file, std::string_view text, size_t offset, const std::string& what)
{
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    throw LoadError(file + ": -: -: invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(col) +
                    ": " + what);
}

}  // namespace

Json parse_json_text(std::string_view text, const std::string& file)
{
    if (text.size() > kMaxJsonFileBytes)
        throw LoadError(file + ": -: -: larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MB");
    Json doc;
    DomBuilder sax(doc);
    const bool ok = Json::sax_parse(text.data(), text.data() + text.size(), &sax);
    if (sax.too_deep)
        fail_at(file, text, offset_past_depth(text),
                "nested deeper than " + std::to_string(kMaxJsonDepth) + " lists and objects");
    if (!ok || sax.failed)
        fail_at(file, text, sax.offset, sax.what.empty() ? "not JSON" : sax.what);
    return doc;
}

Json read_json_file(const std::string& path)
{
    // One byte past the limit is enough to refuse a file as too large.
    const FileBytes file = data_files().read(path, kMaxJsonFileBytes + 1);
    switch (file.fault) {
    case ReadFault::none: break;
    case ReadFault::folder: throw LoadError(path + ": -: -: is a folder, not a file");
    case ReadFault::not_regular: throw LoadError(path + ": -: -: not a regular file");
    case ReadFault::too_large:
        throw LoadError(path + ": -: -: larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MB");
    case ReadFault::missing: throw LoadError(path + ": -: -: cannot open the file");
    case ReadFault::unreadable:
    case ReadFault::changed: throw LoadError(path + ": -: -: cannot read the file");
    }
    return parse_json_text(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()), path);
}

}  // namespace lk
