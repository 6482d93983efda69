#pragma once

#include "common/ISpySupport.h"

// The Spy's mixin: refuses spies, so spies cannot be chained.
class CSpyingNotSupportedImpl : public ISpySupport {
public:
    bool IsSpyingSupported() override { return false; }
    bool AddSpy(IDeviceSpyInterface* /*spy*/) override { return false; }
    bool RemoveSpy(IDeviceSpyInterface* /*spy*/) override { return false; }
};
