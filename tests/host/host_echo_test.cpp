/*
 * Compares host::EchoedText with the exact text expected for each input in a table.
 */
#include "host/EchoedText.h"

#include <gtest/gtest.h>

namespace {

TEST(EchoedText, EscapesAndCutsAfterAbout200Characters) {
    const std::string plain199(199, 'a');
    // The limit counts escaped characters: 196 letters and a four-character escape make exactly
    // 200, while 199 letters and an escape would make 203.
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {std::string("a\0\x1B\x7F\xFF", 5), "a\\x00\\x1B\\x7F\\xFF"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "..."},
        // An escape is never split.
        {plain199 + "\x01", plain199 + "..."},
        {std::string(196, 'a') + "\x01", std::string(196, 'a') + "\\x01"},
    };
    for (const auto& [text, echoed] : cases)
        EXPECT_EQ(host::EchoedText(text), echoed);
}

} // namespace
