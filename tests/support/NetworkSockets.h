#pragma once

#include <QByteArray>
#include <QStringList>

// The network sockets (UDP and TCP, IPv4 and IPv6) this process holds open
// now, one line each: the protocol, the local address and port in the
// kernel's hexadecimal notation, and the socket's inode. Sockets of other
// processes and local (Unix) sockets are left out.
QStringList OwnNetworkSockets();

// A session description of an RTP audio stream on `port` of every interface:
// a demuxer that reads it listens there.
QByteArray SessionDescription(int port);

// A port no other test is likely to use at the same time.
int TestPort();
