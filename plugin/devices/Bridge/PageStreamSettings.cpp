#include "plugin/devices/Bridge/PageStreamSettings.h"

#include "common/IDataStream.h"

#include <string_view>

namespace {

// The pages carry the text between ";" (and the Bridge between ","): a separator would shift the
// fields after it, so none is kept even if the library hands one back.
std::string WithoutSeparators(const char* text) {
    std::string kept;
    for (char c : std::string_view(text ? text : ""))
        if (c != ';' && c != ',')
            kept += c;
    return kept;
}

void ShowName(HWND page, int nameId, const CRefPtr<IDataStream>& stream) {
    SetDlgItemTextA(page, nameId, stream ? stream->GetName() : "");
}

} // namespace

void ShowStreamName(HWND page, int nameId, const std::string& settings) {
    ShowName(page, nameId, GetDataStreamFactory()->CreateStream(settings.c_str()));
}

bool EditStreamSettingsOnPage(HWND page, int nameId, std::string& settings) {
    IDataStreamFactory* factory = GetDataStreamFactory();
    CRefPtr<IDataStream> current = factory->CreateStream(settings.c_str());
    if (factory->EditStreamSettings(current, &current, page) != 1 || !current)
        return false;
    char* text = factory->GetStreamSettings(current);
    settings = WithoutSeparators(text);
    factory->FreeStreamString(text);
    ShowName(page, nameId, current);
    return true;
}
