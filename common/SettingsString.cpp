#include "common/SettingsString.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <climits>

std::vector<std::string> SplitSettings(const std::string& text, const char* separators) {
    std::vector<std::string> fields;
    boost::algorithm::split(fields, text, boost::is_any_of(separators), boost::algorithm::token_compress_off);
    return fields;
}

int ParseSettingsInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

uint16_t LowPortBits(int number) {
    return static_cast<uint16_t>(static_cast<unsigned>(number) & 0xFFFFu);
}
