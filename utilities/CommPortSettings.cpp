/*
 * Converts a serial port's settings to one line of comma-separated numbers and back. ToString
 * writes the tagged form, while FromString also accepts two untagged layouts, trying the longer
 * one first. Fields are known only by position, so the argument order in ToString and the target
 * list in the tagged branch must change together.
 */
#include "utilities/CommPortSettings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Scans "%d" as sscanf does (leading blanks, a sign, at least one digit), saturating on overflow.
bool ScanInt(const char*& p, int& value) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    long long magnitude = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        // Growth stops once the value is past 2147483648, so it peaks at 21474836489 and cannot
        // overflow. The remaining digits are still consumed, which leaves the pointer on the comma
        // ScanList expects.
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (*s - '0');
        ++s;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    value = signedValue > INT_MAX ? INT_MAX : signedValue < INT_MIN ? INT_MIN : static_cast<int>(signedValue);
    p = s;
    return true;
}

// Reads comma-separated numbers into the targets in order, storing each the moment it is read, as the
// records always have; returns how many were read.
template <std::size_t N> std::size_t ScanList(const char* p, int* const (&targets)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        // Text that ends early fails here on its terminator and yields a short count; whatever
        // follows the last number is not examined.
        if (i > 0 && *p++ != ',')
            return i;
        int value;
        if (!ScanInt(p, value))
            return i;
        *targets[i] = value;
    }
    return N;
}

// Lets ScanInt's result be stored bit for bit: a time-out of 0xFFFFFFFF is written by ToString as
// -1 and comes back as 0xFFFFFFFF.
int* AsInt(DWORD& field) {
    return reinterpret_cast<int*>(&field);
}

} // namespace

CommPortSettings::CommPortSettings()
    : Monitor(false), PortName("COM1"), BaudRate(115200), StopBits(0), Parity(0), DataBits(8), ErrorChar(0),
      DtrOnOpen(true), RtsOnOpen(true), Timeouts{10, 0, 0, 0, 0}, InQueue(4096), OutQueue(4096),
      FlowControl(0) {}

std::string CommPortSettings::ToString() const {
    char text[128];
    std::snprintf(text, sizeof text, "v001,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", BaudRate, DataBits, StopBits,
                  Parity, DtrOnOpen ? 1 : 0, RtsOnOpen ? 1 : 0,
                  static_cast<int>(Timeouts.ReadIntervalTimeout),
                  static_cast<int>(Timeouts.ReadTotalTimeoutMultiplier),
                  static_cast<int>(Timeouts.ReadTotalTimeoutConstant),
                  static_cast<int>(Timeouts.WriteTotalTimeoutMultiplier),
                  static_cast<int>(Timeouts.WriteTotalTimeoutConstant));
    return text;
}

bool CommPortSettings::FromString(const char* text) {
    if (!text)
        return false;
    if (std::strncmp(text, "v001,", 5) == 0) {
        // Scanned into locals, so the two flags change only when all eleven numbers were read.
        int dtr = 0, rts = 0;
        int* const fields[] = {&BaudRate,
                               &DataBits,
                               &StopBits,
                               &Parity,
                               &dtr,
                               &rts,
                               AsInt(Timeouts.ReadIntervalTimeout),
                               AsInt(Timeouts.ReadTotalTimeoutMultiplier),
                               AsInt(Timeouts.ReadTotalTimeoutConstant),
                               AsInt(Timeouts.WriteTotalTimeoutMultiplier),
                               AsInt(Timeouts.WriteTotalTimeoutConstant)};
        if (ScanList(text + 5, fields) != 11)
            return false;
        DtrOnOpen = dtr == 1;
        RtsOnOpen = rts == 1;
        return true;
    }
    int ignored = 0, interval = 0;
    int* const sixFields[] = {&BaudRate, &ignored, &DataBits, &StopBits, &Parity, &interval};
    if (ScanList(text, sixFields) == 6) {
        // An interval of -1 means the default here: "9600,0,8,0,0,-1" sets 10 ms, while a last
        // number of 20 sets 20.
        Timeouts.ReadIntervalTimeout = interval == -1 ? 10 : static_cast<DWORD>(interval);
        return true;
    }
    // The five-number form carries no interval, so the default is set. The scan restarts from the
    // beginning and overwrites what the six-number attempt stored.
    Timeouts.ReadIntervalTimeout = 10;
    int* const fiveFields[] = {&BaudRate, &ignored, &DataBits, &StopBits, &Parity};
    return ScanList(text, fiveFields) == 5;
}
