/*
 * Gathers one figure per run, measure and subject, and turns them into a Markdown table with
 * comparisons in words. Add files samples under a row found by the measure's text, and Note keeps
 * remarks beside them. Nothing is computed until Print, which reduces each subject's samples with
 * SpreadOf and hands pairs of spreads to Compare. Subjects are known by their index into the names
 * given at construction, so samples, notes and ratios must all use indexes within that list.
 */
#include "bench_report.h"

#include <algorithm>

namespace bench {

// Takes the samples by value because it sorts them; the report's own stay in run order. For 4, 1,
// 3, 2 the median is (2 + 3) / 2 = 2.5.
std::optional<Spread> SpreadOf(std::vector<double> samples) {
    if (samples.empty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return Spread{median, samples.front(), samples.back(), n};
}

namespace {

// Runs that differ by more than this factor make a figure that varies.
constexpr double kVaries = 1.2;

// Two decimals below 2, one below 10, none above.
std::string Factor(double f) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", f < 2 ? 2 : f < 10 ? 1 : 0, f);
    return text;
}

} // namespace

std::string Compare(const Spread& ours, const Spread& other, Sense sense) {
    if (ours.min <= other.max && other.min <= ours.max)
        return "even";
    // With no overlap the medians must differ, and ours lies wholly outside the other's range.
    const bool above = ours.median > other.median;
    const bool better = sense == Sense::Rate ? above : !above;
    const std::string word =
        sense == Sense::Amount ? (better ? "less" : "more") : (better ? "faster" : "slower");
    // A ratio needs both medians above zero; without that only the direction is said.
    if (ours.median <= 0 || other.median <= 0)
        return word + (ours.median <= 0 ? " (ours 0)" : " (other 0)");
    // How many times better or worse ours is than one of the other's figures.
    auto times = [&](double figure) { return std::max(ours.median, figure) / std::min(ours.median, figure); };
    std::string text = Factor(times(other.median));
    // A minimum above zero keeps `times` from dividing by zero. For a time of 30 against 2 to 3: 3
    // > 1.2 * 2, then 30 / 2 = 15 and 30 / 3 = 10, which gives "10–15x slower".
    if (other.min > 0 && other.max > kVaries * other.min) {
        const double a = times(other.min), b = times(other.max);
        // Which end gives the larger factor depends on the side ours lies on, so the two are put
        // in order here.
        const std::string low = Factor(std::min(a, b)), high = Factor(std::max(a, b));
        text = low == high ? low : low + "–" + high;
    }
    return text + "x " + word;
}

void Report::Add(const std::string& measure, int decimals, Sense sense, size_t subject,
                 std::optional<double> value) {
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.measure == measure; });
    // The first Add of a measure fixes its decimals, its sense and its place in the table; later
    // calls change none of them.
    if (row == rows_.end()) {
        rows_.push_back(Row{measure, decimals, sense, {}});
        row = rows_.end() - 1;
    }
    auto& samples = row->samples[subject];
    if (value)
        samples.push_back(*value);
}

void Report::Note(size_t subject, const std::string& text) {
    std::pair<size_t, std::string> note{subject, text};
    // The same failure in several runs is told once.
    if (std::find(notes_.begin(), notes_.end(), note) == notes_.end())
        notes_.push_back(note);
}

void Report::Print(std::FILE* out, const std::vector<std::pair<size_t, size_t>>& ratios) const {
    std::fprintf(out, "| measure |");
    for (const std::string& name : subjects_)
        std::fprintf(out, " %s |", name.c_str());
    for (const auto& [a, b] : ratios)
        std::fprintf(out, " %s vs %s |", subjects_[a].c_str(), subjects_[b].c_str());
    std::fprintf(out, "\n|---|");
    for (size_t i = 0; i < subjects_.size() + ratios.size(); ++i)
        std::fprintf(out, "---:|");
    std::fprintf(out, "\n");
    for (const Row& row : rows_) {
        std::map<size_t, std::optional<Spread>> spread;
        for (size_t s = 0; s < subjects_.size(); ++s) {
            auto found = row.samples.find(s);
            spread[s] = found == row.samples.end() ? std::nullopt : SpreadOf(found->second);
        }
        std::fprintf(out, "| %s |", row.measure.c_str());
        for (size_t s = 0; s < subjects_.size(); ++s) {
            if (!spread[s]) {
                std::fprintf(out, " n/a |");
                continue;
            }
            const Spread& f = *spread[s];
            std::fprintf(out, " %.*f (%.*f-%.*f) |", row.decimals, f.median, row.decimals, f.min,
                         row.decimals, f.max);
        }
        for (const auto& [a, b] : ratios) {
            if (!spread[a] || !spread[b])
                std::fprintf(out, " n/a |");
            else
                std::fprintf(out, " %s |", Compare(*spread[a], *spread[b], row.sense).c_str());
        }
        std::fprintf(out, "\n");
    }
    // The largest sample count in the table; a subject that lost runs may rest on fewer.
    size_t runs = 0;
    for (const Row& row : rows_)
        for (const auto& [s, samples] : row.samples)
            runs = std::max(runs, samples.size());
    std::fprintf(out,
                 "\nEach figure: median (min-max) of %zu runs. A comparison says how the first compares with "
                 "the second: \"even\" where their spreads overlap; where the second's runs differ by more "
                 "than a fifth, the range of the first's median against each of them.\n",
                 runs);
    for (const auto& [subject, text] : notes_)
        std::fprintf(out, "%s: %s\n", subjects_[subject].c_str(), text.c_str());
}

} // namespace bench
