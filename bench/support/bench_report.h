// Figures gathered over repeated runs, shown as median (min-max) per subject, with ratios of medians.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Spread {
    double median, min, max;
    size_t count;
};
std::optional<Spread> SpreadOf(std::vector<double> samples);

// Which way a measure is better, and so the words that compare it: a time (lower is faster), a rate
// (higher is faster) or an amount spent, such as CPU or memory (lower is less).
enum class Sense { Time, Rate, Amount };

// Ours against another, said in one direction ("13x slower", "1.4x less"): "even" where the two
// spreads overlap; where the other's runs differ by more than a fifth, the range of ours' median against
// each of them ("10–15x slower").
std::string Compare(const Spread& ours, const Spread& other, Sense sense);

class Report {
public:
    explicit Report(std::vector<std::string> subjects) : subjects_(std::move(subjects)) {}

    // One run's figure of a measure; none when the run lost it (a note then says why).
    void Add(const std::string& measure, int decimals, Sense sense, size_t subject,
             std::optional<double> value);
    void Note(size_t subject, const std::string& text);

    // Columns: every subject, then each (ours, other) pair compared.
    void Print(std::FILE* out, const std::vector<std::pair<size_t, size_t>>& ratios) const;

private:
    struct Row {
        std::string measure;
        int decimals;
        Sense sense;
        std::map<size_t, std::vector<double>> samples;
    };
    std::vector<std::string> subjects_;
    std::vector<Row> rows_;
    std::vector<std::pair<size_t, std::string>> notes_;
};

} // namespace bench
