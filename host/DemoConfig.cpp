/*
 * Holds the demo's configuration as one raw string, so its line breaks and the lines starting with
 * # are part of the text.
 */
#include "host/DemoConfig.h"

namespace host {

const char* const kDemoConfig =
    R"(# Ferrowind demo: two virtual ports joined as a null-modem cable; a TcpServer
# shares COM10 on 127.0.0.1:5555, while the demo plays the device on COM11 and a TCP client.
pair COM10 COM11
device TcpServer = 5555;10;v001,115200,8,0,0,1,1,10,0,0,0,0;1;127.0.0.1;0;0;0
# A Spy on the TcpServer (device 0): `nc 127.0.0.1 5557` shows every buffer it moves.
device Spy = tcp-listen:127.0.0.1:5557;0
)";

} // namespace host
