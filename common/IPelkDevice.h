/*
 * Joins reference counting and spy registration into one abstract device that is configured by a
 * settings string, started and stopped.
 */
#pragma once

#include "common/ISpySupport.h"
#include "common/IRefCountedMultiThread.h"

class IPelkDeviceFactory;

// The device interface the host drives.
class IPelkDevice : public LumicUtilities::IRefCountedMultiThread, public ISpySupport {
public:
    // The inherited count starts at zero, so a holder must call AddRef first; a Release without
    // one deletes the device.
    IPelkDevice() : m_factory(nullptr) {}
    ~IPelkDevice() override {}
    virtual const char* GetDisplayName() = 0;
    virtual int GetActiveLinkCount() = 0;
    virtual const char* GetSettings() = 0;
    virtual bool SetSettings(const char* settings) = 0;
    virtual bool ShowInformationPages(bool /*show*/) { return false; }
    virtual IPelkDeviceFactory* GetFactory() { return m_factory; }
    virtual bool GetDeviceFlag() { return false; }
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual int GetStatus() = 0;

    // Set by the factory that made the device.
    void SetOwningFactory(IPelkDeviceFactory* factory) { m_factory = factory; }

private:
    // Not reference-counted; null until SetOwningFactory is called.
    IPelkDeviceFactory* m_factory;
};
