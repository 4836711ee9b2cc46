#include "levels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace assets {

namespace {


double lufs(double mean_square) { return mean_square > 0.0 ? -0.691 + 10.0 * std::log10(mean_square) : -200.0; }

// Running sums of squares, so any window's mean square is one subtraction.
std::vector<double> square_sums(const Signal& kw)
{
    std::vector<double> s(kw.size() + 1, 0.0);
    for (size_t i = 0; i < kw.size(); ++i)
        s[i + 1] = s[i] + static_cast<double>(kw[i]) * kw[i];
    return s;
}

constexpr size_t kFrame = 2048;

double hann(size_t i, size_t n) { return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)); }

void add_frame_power(const float* x, size_t n, std::vector<double>& power)
{
    std::vector<std::complex<double>> a(kFrame);
    for (size_t i = 0; i < n && i < kFrame; ++i)
        a[i] = x[i] * hann(i, kFrame);
    fft(a);
    for (size_t k = 0; k <= kFrame / 2; ++k)
        power[k] += std::norm(a[k]);
}

}  // namespace

Signal k_weighted(const Signal& x)
{
    // The two stages published for 48 kHz.
    KWeighting k;
    Signal y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = static_cast<float>(k.step(x[i]));
    return y;
}

double integrated_loudness(const Signal& x)
{
    const Signal kw = k_weighted(x);
    const std::vector<double> s = square_sums(kw);
    const size_t hop = kMomentaryWindow / 4;
    std::vector<double> blocks;
    for (size_t at = 0; at + kMomentaryWindow <= kw.size(); at += hop)
        blocks.push_back((s[at + kMomentaryWindow] - s[at]) / static_cast<double>(kMomentaryWindow));
    auto gated_mean = [&](double gate) {
        double sum = 0.0;
        size_t n = 0;
        for (double z : blocks)
            if (lufs(z) > gate) {
                sum += z;
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double above_absolute = gated_mean(-70.0);
    if (above_absolute <= 0.0)
        return -200.0;
    return lufs(gated_mean(lufs(above_absolute) - 10.0));
}

std::vector<double> sliding_loudness(const Signal& x, size_t window, size_t hop, bool cyclic)
{
    std::vector<double> out;
    if (x.empty() || window == 0 || hop == 0)
        return out;
    Signal kw;
    if (cyclic) {
        // Weight two cycles and keep the second, so the filters start in the loop's own state.
        Signal twice(x);
        twice.insert(twice.end(), x.begin(), x.end());
        const Signal w = k_weighted(twice);
        kw.assign(w.begin() + static_cast<std::ptrdiff_t>(x.size()), w.end());
    } else {
        kw = k_weighted(x);
    }
    const size_t n = kw.size();
    const std::vector<double> s = square_sums(kw);
    // Sum of squares over [a, a + len) with wrap-around (cyclic) or silence past the end.
    auto energy = [&](size_t a, size_t len) {
        double e = 0.0;
        while (len > 0 && a < n) {
            const size_t take = std::min(len, n - a);
            e += s[a + take] - s[a];
            len -= take;
            a = cyclic ? 0 : n;
        }
        return e;
    };
    const size_t starts = cyclic ? n : (n >= window ? n - window + 1 : 1);
    for (size_t at = 0; at < starts; at += hop)
        out.push_back(lufs(energy(at, window) / static_cast<double>(window)));
    return out;
}

double window_loudness(const Signal& x, size_t begin, size_t window)
{
    if (window == 0 || begin >= x.size())
        return -200.0;
    const Signal kw = k_weighted(x);
    double e = 0.0;
    for (size_t i = begin; i < std::min(kw.size(), begin + window); ++i)
        e += static_cast<double>(kw[i]) * kw[i];
    return lufs(e / static_cast<double>(window));
}

std::vector<double> power_spectrum(const Signal& x)
{
    std::vector<double> power(kFrame / 2 + 1, 0.0);
    for (size_t at = 0; at < x.size(); at += kFrame / 2)
        add_frame_power(x.data() + at, x.size() - at, power);
    return power;
}

double spectral_centroid(const std::vector<double>& power)
{
    const double bin = static_cast<double>(kRate) / kFrame;
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k) {
        weighted += power[k] * static_cast<double>(k) * bin;
        total += power[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

double energy_share_above(const std::vector<double>& power, double hz)
{
    const double bin = static_cast<double>(kRate) / kFrame;
    double above = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k) {
        total += power[k];
        if (static_cast<double>(k) * bin > hz)
            above += power[k];
    }
    return total > 0.0 ? above / total : 0.0;
}

std::vector<double> centroid_track(const Signal& x, size_t hop, double rel_db)
{
    std::vector<double> level, out;
    double loudest = 0.0;
    for (size_t at = 0; at + kFrame <= x.size(); at += hop) {
        double e = 0.0;
        for (size_t i = 0; i < kFrame; ++i)
            e += static_cast<double>(x[at + i]) * x[at + i];
        level.push_back(e);
        loudest = std::max(loudest, e);
    }
    for (size_t f = 0; f < level.size(); ++f) {
        if (level[f] <= 0.0 || to_db(std::sqrt(level[f] / loudest)) < rel_db) {
            out.push_back(0.0);
            continue;
        }
        std::vector<double> power(kFrame / 2 + 1, 0.0);
        add_frame_power(x.data() + f * hop, kFrame, power);
        out.push_back(spectral_centroid(power));
    }
    return out;
}

Glide glide(const Signal& x)
{
    Glide g;
    const std::vector<double> track = centroid_track(x, ms_to_samples(10));
    size_t first = track.size(), last = 0, top = 0;
    for (size_t i = 0; i < track.size(); ++i) {
        if (track[i] <= 0.0)
            continue;
        first = std::min(first, i);
        last = i;
        if (track[i] > track[top] || track[top] <= 0.0)
            top = i;
    }
    if (first >= track.size())
        return g;
    g.start_hz = track[first];
    g.top_hz = track[top];
    g.end_hz = track[last];
    g.top_at = last > first ? static_cast<double>(top - first) / static_cast<double>(last - first) : 0.0;
    // Level in 10 ms steps.
    const size_t step = ms_to_samples(10);
    std::vector<double> level;
    for (size_t at = 0; at + step <= x.size(); at += step) {
        double e = 0.0;
        for (size_t i = at; i < at + step; ++i)
            e += static_cast<double>(x[i]) * x[i];
        level.push_back(e);
    }
    const double loudest = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
    for (size_t i = 0; i < level.size(); ++i)
        if (level[i] >= loudest * 0.5) {
            g.rise_ms = 10.0 * static_cast<double>(i);
            break;
        }
    return g;
}

std::vector<std::vector<size_t>> loops_together(const std::vector<int>& groups)
{
    std::vector<size_t> always;
    std::vector<std::vector<size_t>> choices;  // the members of each group, in group order
    std::vector<int> seen;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] == 0) {
            always.push_back(i);
            continue;
        }
        const auto at = std::find(seen.begin(), seen.end(), groups[i]);
        if (at == seen.end()) {
            seen.push_back(groups[i]);
            choices.push_back({i});
        } else {
            choices[static_cast<size_t>(at - seen.begin())].push_back(i);
        }
    }
    std::vector<std::vector<size_t>> sets{always};
    for (const auto& members : choices) {
        std::vector<std::vector<size_t>> grown;
        for (const auto& set : sets)
            for (size_t m : members) {
                grown.push_back(set);
                grown.back().push_back(m);
            }
        sets = std::move(grown);
    }
    for (auto& set : sets)
        std::sort(set.begin(), set.end());
    return sets;
}

double loudest_moment(const std::vector<const Signal*>& clips)
{
    if (clips.empty())
        return -200.0;
    Signal sum(clips.front()->size(), 0.0f);
    for (const Signal* c : clips)
        for (size_t i = 0; i < sum.size() && i < c->size(); ++i)
            sum[i] += (*c)[i];
    const std::vector<double> m = sliding_loudness(sum, kMomentaryWindow, ms_to_samples(10), true);
    return m.empty() ? -200.0 : *std::max_element(m.begin(), m.end());
}

double loudest_mixed(const std::vector<const Signal*>& pads, const Signal* backing)
{
    const float share = pads.size() > 1 ? 1.0f / std::sqrt(static_cast<float>(pads.size())) : 1.0f;
    std::vector<Signal> scaled;
    scaled.reserve(pads.size());
    std::vector<const Signal*> clips;
    for (const Signal* p : pads) {
        scaled.emplace_back(*p);
        for (float& v : scaled.back())
            v *= share;
        clips.push_back(&scaled.back());
    }
    if (backing)
        clips.push_back(backing);
    return loudest_moment(clips);
}

double attack_loudness(const Signal& key, double volume) { return window_loudness(key, 0, kMomentaryWindow) + to_db(volume); }

}  // namespace assets
