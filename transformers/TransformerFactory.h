#pragma once

#include "transformers/ITransformer.h"

#include <memory>
#include <string>
#include <vector>

// Makes transformers from their type ids and writes and reads a chain as the hex-encoded transformer
// list that a Bridge endpoint record carries.
class TransformerFactory {
public:
    TransformerFactory() = delete;

    // 1 text, 2 binary, with default settings and nothing pending; any other type gives an empty pointer.
    static std::shared_ptr<ITransformer> Create(int type);
    static std::string SaveList(const std::vector<std::shared_ptr<ITransformer>>& chain);
    // Never holds an empty pointer: pairs of unknown types are skipped.
    static std::vector<std::shared_ptr<ITransformer>> LoadList(const char* hex);
};
