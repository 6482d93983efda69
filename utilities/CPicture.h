#pragma once

#include <windows.h>

// A bitmap made from a "GIF" resource, with its size in display pixels.
class CPicture {
public:
    CPicture() : m_width(0), m_height(0), m_bitmap(nullptr) {}
    ~CPicture() { Clear(); }

    bool LoadFromResource(HMODULE module, unsigned resourceId);
    bool LoadFromBuffer(const BYTE* data, int size);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    HBITMAP GetBitmap() const { return m_bitmap; }

private:
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    void Clear();

    int m_width;
    int m_height;
    HBITMAP m_bitmap;
};
