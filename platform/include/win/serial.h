// The serial-port subset: line state, time-outs, queues, modem lines and modem events.
#pragma once

#include "win/files.h"

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

// DCB control-line modes.
#define DTR_CONTROL_DISABLE 0x00
// These modes are numbers for the two-bit fDtrControl field; the RTS modes likewise fill
// fRtsControl, which has room for its fourth value, 3.
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

// Codes, not counts: one stop bit is 0 and two are 2, so storing a literal 1 in StopBits selects
// one and a half.
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// PurgeComm
#define PURGE_TXABORT 0x0001u
// The abort flags end pending reads or writes, the clear flags empty the queues. They combine, and
// all four together are 0x000F.
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

// EscapeCommFunction
#define SETXOFF 1
// These are single commands, not bits: SETXOFF | SETXON would be 3, which is SETRTS. Send one per
// call.
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

// GetCommModemStatus
#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

// SetCommMask / WaitCommEvent
#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
// The EV_ bits don't line up with the MS_ bits: 0x0010 is EV_DSR here but MS_CTS_ON in the modem
// status. Never test one set with the other's names.
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u

// ClearCommError
#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u

// Fill it with GetCommState, change the needed fields and pass it to SetCommState, so that the
// other settings keep their values.
typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    // Pads the flags above, 15 bits in all, to one full 32-bit word.
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    // Takes one of the parity codes such as EVENPARITY; fParity above is the separate switch for
    // parity checking.
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

typedef struct _COMMTIMEOUTS {
    // Longest gap between two bytes, in milliseconds. MAXDWORD here with both read totals zero
    // makes a read return at once with whatever has arrived.
    DWORD ReadIntervalTimeout;
    // The total limit is multiplier times bytes asked for, plus the constant: 10 ms, 20 bytes and
    // a constant of 100 give 300 ms.
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

extern "C++" {
FW_API BOOL GetCommState(HANDLE port, LPDCB dcb);
FW_API BOOL SetCommState(HANDLE port, LPDCB dcb);
FW_API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
FW_API BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
FW_API BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
FW_API BOOL PurgeComm(HANDLE port, DWORD flags);
FW_API BOOL EscapeCommFunction(HANDLE port, DWORD function);
FW_API BOOL GetCommModemStatus(HANDLE port, LPDWORD status);
// Reports the CE_ bits and clears them, so a caller must keep the errors it gets; the queue counts
// arrive in status.
FW_API BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT status);
FW_API BOOL GetCommMask(HANDLE port, LPDWORD mask);
FW_API BOOL SetCommMask(HANDLE port, DWORD mask);
FW_API BOOL WaitCommEvent(HANDLE port, LPDWORD events, LPOVERLAPPED overlapped);
}
