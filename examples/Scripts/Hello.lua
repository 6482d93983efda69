-- The script of the TcpClient in tcp-client.conf. Its top level runs at every start of the device.
local greeting = "HELLO\r\n"
local connections = 0

-- Each event function is a field of `this`, called with `this` and the device.
function this:TcpClientConnected(device)
    connections = connections + 1
    trace("connected, " .. connections .. " time(s) since the start")
    self:SendString(device, greeting)
end

-- The connection is still open: the last words reach the server.
function this:TcpClientDisconnecting(device)
    self:SendString(device, "BYE\r\n")
end

function this:TcpClientDisconnected(device)
    trace("disconnected")
end
