#pragma once

#include <windows.h>

#include <string>

// Everything needed to open and configure one serial port. The text form carries the line parameters,
// the DTR and RTS levels at open and the five time-outs; the other fields keep what the record held.
class CommPortSettings {
public:
    CommPortSettings();

    // "v001,<baud>,<data bits>,<stop bits>,<parity>,<dtr>,<rts>,<five time-outs>"
    std::string ToString() const;
    // Reads the tagged form or one of the two older forms; false when the text is refused
    // (fields read before the failure keep their new values).
    bool FromString(const char* text);

    bool Monitor;         // overlapped I/O and the modem-line monitor thread
    std::string PortName; // "COM1"
    int BaudRate;
    int StopBits; // 0 one, 1 one and a half, 2 two
    int Parity;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int DataBits;
    char ErrorChar; // replaces bytes with a parity error, when parity is on and this is not 0
    bool DtrOnOpen;
    bool RtsOnOpen;
    COMMTIMEOUTS Timeouts;
    int InQueue;
    int OutQueue;
    int FlowControl; // 0 none, 1 RTS/CTS, 2 XON/XOFF, 3 both
};
