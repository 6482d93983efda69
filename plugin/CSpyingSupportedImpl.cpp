#include "plugin/CSpyingSupportedImpl.h"

#include "utilities/CScopeLock.h"

#include <algorithm>

bool CSpyingSupportedImpl::AddSpy(IDeviceSpyInterface* spy) {
    // Every buffer the device moves would be handed to it.
    if (!spy)
        return false;
    LumicUtilities::CScopeLock lock(this);
    if (std::find(m_spies.begin(), m_spies.end(), spy) == m_spies.end())
        m_spies.push_back(spy);
    return true;
}

bool CSpyingSupportedImpl::RemoveSpy(IDeviceSpyInterface* spy) {
    LumicUtilities::CScopeLock lock(this);
    auto found = std::find(m_spies.begin(), m_spies.end(), spy);
    if (found != m_spies.end())
        m_spies.erase(found);
    return true;
}

void CSpyingSupportedImpl::NotifySpies(IPelkDevice* device, const unsigned char* data, int length,
                                       int direction, const char* label) {
    LumicUtilities::CScopeLock lock(this);
    // By index: a spy that breaks the rule and unregisters from inside the call cannot derail the loop.
    for (std::size_t i = 0; i < m_spies.size(); ++i)
        m_spies[i]->OnSpyData(device, data, length, direction, 0, label);
}
