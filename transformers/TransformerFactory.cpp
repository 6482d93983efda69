#include "transformers/TransformerFactory.h"

#include "common/SettingsString.h"
#include "transformers/HexCodec.h"
#include "transformers/RecordTag.h"
#include "transformers/TransformerBinary.h"
#include "transformers/TransformerText.h"

std::shared_ptr<ITransformer> TransformerFactory::Create(int type) {
    // Made for the concrete class, so the last owner destroys the whole object.
    switch (type) {
    case 1:
        return std::make_shared<TransformerText>();
    case 2:
        return std::make_shared<TransformerBinary>();
    default:
        return nullptr;
    }
}

// The chain must hold no empty pointers, as each one is dereferenced. An id from GetType must be
// one Create knows, or LoadList skips that transformer.
std::string TransformerFactory::SaveList(const std::vector<std::shared_ptr<ITransformer>>& chain) {
    std::string list = "transformer_factory_001@" + std::to_string(chain.size());
    for (const auto& transformer : chain)
        list += "@" + std::to_string(transformer->GetType()) + "@" + transformer->SaveSettings();
    return EncodeHexString(list);
}

std::vector<std::shared_ptr<ITransformer>> TransformerFactory::LoadList(const char* hex) {
    std::vector<std::shared_ptr<ITransformer>> chain;
    const std::vector<std::string> tokens = SplitSettings(DecodeHexString(hex), "@");
    if (!RecordTagMatches(tokens[0], "transformer_factory_", 1) || tokens.size() < 2)
        return chain;
    const int count = ParseSettingsInt(tokens[1]);
    for (int k = 0; k < count; ++k) {
        // Tokens 0 and 1 are the tag and the count, so pair 0 sits at tokens 2 and 3 and pair 1 at
        // 4 and 5. A count larger than the pairs present ends at the check below.
        const size_t typeToken = 2 + 2 * static_cast<size_t>(k);
        if (typeToken >= tokens.size())
            break;
        std::shared_ptr<ITransformer> transformer = Create(ParseSettingsInt(tokens[typeToken]));
        // The position comes from k, so skipping an unknown type does not shift the pairs after
        // it.
        if (!transformer)
            continue;
        // A pair cut short of its record reads as the type's default settings.
        transformer->LoadSettings(typeToken + 1 < tokens.size() ? tokens[typeToken + 1].c_str() : "");
        chain.push_back(std::move(transformer));
    }
    return chain;
}
