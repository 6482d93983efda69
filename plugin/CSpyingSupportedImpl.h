#pragma once

#include "common/ISpySupport.h"
#include "utilities/ILockable.h"

#include <vector>

// The spying mixin of every device but the Spy: a list of registered spies, told of every buffer the
// device moves. The list takes no references; a spy unregisters before it goes away.
class CSpyingSupportedImpl : public LumicUtilities::ILockable, public ISpySupport {
public:
    CSpyingSupportedImpl() = default;
    ~CSpyingSupportedImpl() override = default;

    bool IsSpyingSupported() override { return true; }
    // A null spy is refused: false, nothing stored.
    bool AddSpy(IDeviceSpyInterface* spy) override;
    bool RemoveSpy(IDeviceSpyInterface* spy) override;

    // Calls every spy in order of registration, under the lock, so none is called after RemoveSpy.
    void NotifySpies(IPelkDevice* device, const unsigned char* data, int length, int direction,
                     const char* label);

private:
    std::vector<IDeviceSpyInterface*> m_spies;
};
