#pragma once
// assets/CREDITS.md: where every sound came from, and the soundfont's licence.
#include <string>
#include <vector>

namespace assets {

struct CreditLine {
    std::string what;    // file or folder, relative to assets/
    std::string source;  // how it was made
};

struct Credits {
    std::vector<CreditLine> instruments;
    std::vector<CreditLine> cat;
    std::string loops_intro;
    std::vector<CreditLine> loops;
    std::vector<CreditLine> fx;
    std::string demos_intro;
    std::vector<CreditLine> demos;
    std::string soundfont_path;
    std::string licence_text;  // verbatim from the soundfont package
};

std::string render_credits(const Credits& c);

}  // namespace assets
