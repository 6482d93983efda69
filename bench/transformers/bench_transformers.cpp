// Megabytes per second through each transformer, fed in chunks as the Bridge feeds them.
//   bench_transformers --make-data FILE MEBIBYTES   writes the test traffic (text lines)
//   bench_transformers DATA [OUTDIR]                times every case; with OUTDIR, also writes each
//                                                   case's output at every chunk size for comparison
//   bench_transformers --filter CASE FILE           one case as a whole process, as sed runs: reads
//                                                   FILE in 64 KiB chunks, writes the output to stdout
//   bench_transformers --table OTHER                the table of MB/s read from stdin, lines of
//                                                   "MEASURE<tab>SUBJECT<tab>FIGURE...", every subject
//                                                   compared with OTHER
#include "bench_report.h"
#include "transformers/TransformerFactory.h"

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Case {
    const char* name;
    int type;
    const char* record;
};

// Line mode is on wherever sed's line-by-line replacement is the comparison, so outputs match.
const Case kCases[] = {
    {"text pass-through", 1, "text_v001;1;0A00;0;00;00;0;0"},
    {"binary pass-through", 2, "bin_v001;1;0;0x0A;;"},
    {"text line mode", 1, "text_v001;1;0A00;0;00;00;0;1"},
    {"binary line mode", 2, "bin_v001;1;1;0x0A;;"},
    // ([0-9]+) -> <$1>, line by line
    {"text regex replace", 1, "text_v001;1;0A00;0;285B302D395D2B2900;3C24313E00;0;1"},
    // "status=" -> "s:", line by line
    {"binary byte replace", 2, "bin_v001;1;1;0x0A;737461747573 3D;73 3A"},
    // A separator (0x01) that never comes: pending grows to its limit and is handed on.
    {"text no separator", 1, "text_v001;1;0100;0;00;00;0;1"},
    {"binary no separator", 2, "bin_v001;1;1;0x01;;"},
};

const size_t kChunkSizes[] = {64, 4096, 65536};

int MakeData(const char* path, long mebibytes) {
    std::ofstream out(path, std::ios::binary);
    const size_t total = static_cast<size_t>(mebibytes) * 1024 * 1024;
    unsigned seed = 12345;
    std::string line;
    for (size_t written = 0; written < total; written += line.size()) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = seed >> 8;
        line = "id=" + std::to_string(r % 1000000) + " name=sensor-" + std::to_string(r % 97) +
               " temp=" + std::to_string(r % 400 / 10) + "." + std::to_string(r % 10) +
               " status=" + ((r & 3) ? "OK" : "FAIL") + " note=the quick brown fox\n";
        out << line;
    }
    return out ? 0 : 1;
}

double RunOnce(ITransformer& transformer, const std::vector<char>& data, size_t chunkSize,
               std::string* output) {
    std::vector<char> chunk;
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < data.size(); at += chunkSize) {
        const size_t n = std::min(chunkSize, data.size() - at);
        chunk.assign(data.begin() + at, data.begin() + at + n);
        if (transformer.PutData(chunk) && !transformer.GetData(chunk))
            chunk.clear();
        if (output)
            output->append(chunk.begin(), chunk.end());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Filter(long index, const char* path) {
    if (index < 0 || index >= static_cast<long>(std::size(kCases)))
        return 2;
    const auto transformer = TransformerFactory::Create(kCases[index].type);
    transformer->LoadSettings(kCases[index].record);
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return 1;
    std::vector<char> chunk;
    for (;;) {
        chunk.resize(65536);
        const size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n == 0)
            break;
        chunk.resize(n);
        // As the Bridge hands it on: transformed when enabled, nothing while it waits for more.
        if (transformer->PutData(chunk) && !transformer->GetData(chunk))
            chunk.clear();
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    }
    std::fclose(in);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Table(const std::string& other) {
    std::vector<std::string> subjects;
    std::vector<std::tuple<std::string, size_t, std::vector<double>>> rows;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string measure, subject, figures;
        if (!std::getline(fields, measure, '\t') || !std::getline(fields, subject, '\t'))
            continue;
        std::getline(fields, figures);
        auto known = std::find(subjects.begin(), subjects.end(), subject);
        if (known == subjects.end())
            known = subjects.insert(subjects.end(), subject);
        std::istringstream values(figures);
        rows.emplace_back(measure, static_cast<size_t>(known - subjects.begin()),
                          std::vector<double>(std::istream_iterator<double>(values), {}));
    }
    bench::Report report(subjects);
    for (const auto& [measure, subject, figures] : rows)
        for (double figure : figures)
            report.Add(measure, 1, bench::Sense::Rate, subject, figure);
    const size_t basis =
        static_cast<size_t>(std::find(subjects.begin(), subjects.end(), other) - subjects.begin());
    std::vector<std::pair<size_t, size_t>> comparisons;
    for (size_t s = 0; s < subjects.size(); ++s)
        if (s != basis && basis < subjects.size())
            comparisons.emplace_back(s, basis);
    report.Print(stdout, comparisons);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--table")
        return Table(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--make-data")
        return MakeData(argv[2], std::atol(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--filter")
        return Filter(std::atol(argv[2]), argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA [OUTDIR] | --make-data FILE MEBIBYTES\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) {
        std::fprintf(stderr, "no data in %s\n", argv[1]);
        return 1;
    }
    const char* outDir = argc > 2 ? argv[2] : nullptr;

    std::printf("%-22s %10s %10s\n", "case", "chunk", "MB/s");
    for (size_t c = 0; c < std::size(kCases); ++c) {
        for (size_t chunkSize : kChunkSizes) {
            double seconds = 0;
            size_t bytes = 0;
            // At least half a second of work per figure, each pass on fresh transformers.
            do {
                const auto transformer = TransformerFactory::Create(kCases[c].type);
                transformer->LoadSettings(kCases[c].record);
                std::string output;
                const bool keep = outDir && bytes == 0;
                seconds += RunOnce(*transformer, data, chunkSize, keep ? &output : nullptr);
                bytes += data.size();
                if (keep) {
                    const std::string path = std::string(outDir) + "/case" + std::to_string(c) + "." +
                                             std::to_string(chunkSize) + ".out";
                    std::ofstream(path, std::ios::binary) << output;
                }
            } while (seconds < 0.5);
            std::printf("%-22s %10zu %10.1f\n", kCases[c].name, chunkSize, bytes / seconds / 1e6);
        }
    }
    return 0;
}
