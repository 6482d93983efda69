#include "transformers/RecordTag.h"

#include "common/SettingsString.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/predicate.hpp>

bool RecordTagMatches(const std::string& field, const char* tag, int version) {
    if (!boost::algorithm::starts_with(field, tag))
        return false;
    return ParseSettingsInt(boost::algorithm::erase_all_copy(field, tag)) == version;
}
