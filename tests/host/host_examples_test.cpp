// The example configurations, and the configuration blocks of docs/settings.md, pass `check` with
// their port lines pointed at a pseudo-terminal, so that what they teach stays true.
#include "HostFiles.h"
#include "lua_host/Lua.h"
#include "support/Subprocess.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Both paths lead into the source tree, so the tests read the files as they stand there.
const fs::path kExamples = fs::path(FW_SOURCE_DIR) / "examples";
const fs::path kReference = fs::path(FW_SOURCE_DIR) / "docs" / "settings.md";

struct Sample {
    std::string name; // a test name: letters, digits and "_"
    std::string text;
};

// Test names and failure messages show the sample's name, not its bytes.
void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.name;
}

// A file that cannot be opened reads as empty text, without an error; the tests notice it only
// through the devices or blocks they then miss.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty last line, so text with and without one gives the same lines.
// Empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Sample> Examples() {
    std::vector<Sample> samples;
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
        if (entry.path().extension() != ".conf")
            continue;
        std::string name = entry.path().filename().string();
        // Turns "basic.conf" into "basic_conf". GoogleTest wants each name once in a suite, so two
        // files whose names differ only in punctuation would clash.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        samples.push_back({name, ReadFile(entry.path())});
    }
    // The order in which a directory is listed is unspecified; sorting keeps the order of the
    // tests the same everywhere.
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return samples;
}

// The blocks of the reference fenced as "```KIND".
std::vector<std::string> ReferenceBlocks(const std::string& kind) {
    std::vector<std::string> blocks;
    // True only within a block of the wanted kind. For "conf", a "```lua" line does not match, so
    // its body and closing fence are passed over with inside still false.
    bool inside = false;
    for (const std::string& line : Lines(ReadFile(kReference))) {
        if (!inside && line == "```" + kind) {
            inside = true;
            blocks.emplace_back();
        } else if (inside && StartsWith(line, "```")) {
            inside = false;
        } else if (inside) {
            // Lines removed the newline; putting it back lets a block be compared with a whole
            // file.
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

std::vector<Sample> AllSamples() {
    std::vector<Sample> samples = Examples();
    // Every "conf" block of the reference is a whole configuration.
    int number = 0;
    // Numbers follow the order in the document, from 1, so a block inserted early renames the
    // tests of those after it.
    for (const std::string& block : ReferenceBlocks("conf"))
        samples.push_back({"settings_md_block_" + std::to_string(++number), block});
    return samples;
}

// "port COMn = PATH" with PATH replaced.
std::string WithPortsAt(const std::string& text, const std::string& path) {
    std::string out;
    for (const std::string& line : Lines(text)) {
        const size_t equals = line.find('=');
        const bool port = StartsWith(line, "port ") && equals != std::string::npos;
        // Keeps the text up to the equals sign: "port COM5 = /dev/ttyS0" becomes "port COM5 =
        // /dev/pts/3". Anything after the old path goes with it, and several port lines all get
        // the same terminal.
        out += (port ? line.substr(0, equals + 1) + " " + path : line) + "\n";
    }
    return out;
}

std::vector<std::string> DeviceLines(const std::string& text) {
    std::vector<std::string> devices;
    for (const std::string& line : Lines(text))
        if (StartsWith(line, "device "))
            devices.push_back(line);
    return devices;
}

// "device TYPE = SETTINGS": TYPE.
std::string DeviceType(const std::string& line) {
    // The 7 is the length of "device ", which the line must start with, as those from DeviceLines
    // do. In "device Serial Redirector = 84" the separator is at 24, so 17 characters from 7 on
    // are the type.
    const size_t equals = line.find(" = ");
    return line.substr(7, equals == std::string::npos ? std::string::npos : equals - 7);
}

class HostExamples : public ::testing::TestWithParam<Sample> {};

TEST_P(HostExamples, PassCheckWithEveryDevice) {
    const Sample& sample = GetParam();
    const std::vector<std::string> devices = DeviceLines(sample.text);
    ASSERT_FALSE(devices.empty()) << sample.text;
    // Kept until the test ends, because check looks at the terminal the port lines name.
    hosttest::Pty terminal;
    const std::string tty = terminal.Path();
    ASSERT_FALSE(tty.empty());
    const std::string text = WithPortsAt(sample.text, tty);
    // The process id keeps test processes running side by side from writing to the same file.
    const fs::path config = fs::temp_directory_path() /
                            ("fw-example-" + std::to_string(::getpid()) + "-" + sample.name + ".conf");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before check reads it.
    std::ofstream(config) << text;

    std::string output;
    const int code = fwtest::RunToEnd({hosttest::Host(), "check", config.string()}, &output);
    // Removed before the assertions, so a failing sample leaves no file behind.
    fs::remove(config);
    ASSERT_EQ(code, 0) << text << output;
    for (size_t i = 0; i < devices.size(); ++i)
        EXPECT_NE(output.find("device " + std::to_string(i) + ": "), std::string::npos)
            << devices[i] << output;
}

// The samples are gathered before the first test runs, so a new .conf file or reference block
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Examples, HostExamples, ::testing::ValuesIn(AllSamples()),
                         [](const ::testing::TestParamInfo<Sample>& info) { return info.param.name; });

TEST(HostExamplesCover, EveryDeviceType) {
    std::string output;
    ASSERT_EQ(fwtest::RunToEnd({hosttest::Host(), "list"}, &output), 0) << output;
    std::set<std::string> listed;
    // Only type lines start with a digit; "0 TcpServer" gives "TcpServer", and the indented
    // descriptions are passed over.
    for (const std::string& line : Lines(output))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            listed.insert(line.substr(line.find(' ') + 1));
    std::set<std::string> examples;
    for (const Sample& sample : Examples())
        for (const std::string& line : DeviceLines(sample.text))
            examples.insert(DeviceType(line));
    // Without this count, a list output that no longer parsed would give an empty set, and two
    // empty sets would compare equal.
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_EQ(examples, listed);
}

// `check` reads no script: a TcpClient example's script must at least exist and compile.
TEST(HostExamplesCover, TcpClientScriptsCompile) {
    // Counts the scripts tried, so the test cannot pass by finding none.
    int scripts = 0;
    for (const Sample& sample : Examples())
        for (const std::string& line : DeviceLines(sample.text)) {
            if (DeviceType(line) != "TcpClient")
                continue;
            std::vector<std::string> fields;
            std::istringstream settings(line.substr(line.find(" = ") + 3));
            for (std::string field; std::getline(settings, field, ';');)
                fields.push_back(field);
            if (fields.size() < 7 || fields[6].empty())
                continue;
            const fs::path script = kExamples / "Scripts" / (fields[6] + ".lua");
            lua_State* state = luaL_newstate();
            // luaL_loadfile compiles the script without running it. On failure it leaves its
            // message on top of the stack, where lua_tostring reads it.
            EXPECT_EQ(luaL_loadfile(state, script.c_str()), 0) << script << ": " << lua_tostring(state, -1);
            lua_close(state);
            ++scripts;
        }
    EXPECT_GT(scripts, 0);
}

// A transformer list that does not read gives no transformers, silently, and `check` passes it: the
// settings page writes a list it read back unchanged, and one it did not as two disabled transformers.
TEST(HostExamplesCover, TransformerListsAreRead) {
    int lists = 0;
    for (const Sample& sample : AllSamples())
        for (const std::string& line : DeviceLines(sample.text)) {
            if (DeviceType(line) != "Bridge")
                continue;
            const std::string settings = line.substr(line.find(" = ") + 3);
            std::string output;
            ASSERT_EQ(fwtest::RunToEnd({hosttest::Host(), "page", "Bridge", settings}, &output), 0) << output;
            const size_t written = output.find("settings: ");
            ASSERT_NE(written, std::string::npos) << output;
            // The 10 is the length of "settings: "; the value runs from there to the end of that
            // line.
            const std::string back = output.substr(written + 10, output.find('\n', written) - written - 10);
            std::istringstream given(settings), got(back);
            // Walks the given and the returned endpoints in step. "bridge_001,memory:a,0," has
            // three commas but ends in one, so its list is empty and it is not compared.
            for (std::string endpoint, returned;
                 std::getline(given, endpoint, ';') && std::getline(got, returned, ';');) {
                // "bridge_001,STREAM,READONLY,LIST" with a list in it.
                if (std::count(endpoint.begin(), endpoint.end(), ',') != 3 || endpoint.back() == ',')
                    continue;
                EXPECT_EQ(returned, endpoint) << sample.name;
                ++lists;
            }
        }
    EXPECT_GT(lists, 0);
}

TEST(HostExamplesCover, ReferenceShowsTheExampleScript) {
    const std::vector<std::string> scripts = ReferenceBlocks("lua");
    // Must stop the test on failure, since the next line reads the first block.
    ASSERT_EQ(scripts.size(), 1u);
    // An exact comparison: an edit to either copy of the script must be made in the other too, and
    // the file must end with a newline, as the block does.
    EXPECT_EQ(scripts[0], ReadFile(kExamples / "Scripts" / "Hello.lua"));
}

} // namespace
