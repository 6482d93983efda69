#pragma once

class IPelkDevice;

// The callback interface of a spy: told of every buffer a watched device moves.
class IDeviceSpyInterface {
public:
    virtual void OnSpyData(IPelkDevice* device, const unsigned char* data, int length, int direction,
                           int reserved, const char* label) = 0;

protected:
    ~IDeviceSpyInterface() = default;
};

// A device's spy registration interface.
class ISpySupport {
public:
    virtual bool IsSpyingSupported() = 0;
    virtual bool AddSpy(IDeviceSpyInterface* spy) = 0;
    virtual bool RemoveSpy(IDeviceSpyInterface* spy) = 0;

protected:
    ~ISpySupport() = default;
};
