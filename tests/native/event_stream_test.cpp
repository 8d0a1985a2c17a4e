// The HTTP host's event thread on connected socket pairs: each adopted stream answers its
// head at once and gets every event published after it opened; the oldest stream is closed
// past the bound; a reader that stops reading costs a bounded buffer and is told to rescan
// everything instead of the events it missed; close() ends every stream.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/http/events.h"

namespace fig {
namespace {

// The client's end of a stream. Reads wait for bytes (the safety timeout only ends a
// broken run; nothing here measures time).
class Client {
public:
    Client() {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        server_end = pair[0];
        mine_ = pair[1];
    }
    ~Client() { ::close(mine_); }

    // Reads until text holds what, or the server closes; true when it came.
    bool read_until(const std::string& what) {
        while (received.find(what) == std::string::npos) {
            if (!read_more())
                return received.find(what) != std::string::npos;
        }
        return true;
    }
    // Reads until the server closes its end.
    void read_to_end() {
        while (read_more()) {
        }
    }
    bool closed = false;
    int server_end = -1;
    std::string received;

private:
    bool read_more() {
        pollfd entry{mine_, POLLIN, 0};
        if (::poll(&entry, 1, 30000) <= 0)
            return false;
        char buffer[65536];
        const ssize_t count = ::read(mine_, buffer, sizeof buffer);
        if (count <= 0) {
            closed = true;
            return false;
        }
        received.append(buffer, static_cast<size_t>(count));
        return true;
    }
    int mine_ = -1;
};

TEST(EventStreamTest, StreamsGetTheEventsPublishedAfterTheyOpenedAndTheOldestGoesPastTheBound) {
    EventStream events(2);
    events.publish("{\"before\":1}");
    Client first, second, third;
    events.adopt(first.server_end, "Set-Cookie: a=b\r\n");
    ASSERT_TRUE(first.read_until(": open\n\n"));
    EXPECT_EQ(first.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(first.received.find("Content-Type: text/event-stream\r\n"), std::string::npos);
    EXPECT_NE(first.received.find("Set-Cookie: a=b\r\n"), std::string::npos);
    events.adopt(second.server_end, "");
    ASSERT_TRUE(second.read_until(": open\n\n"));
    events.adopt(third.server_end, "");
    ASSERT_TRUE(third.read_until(": open\n\n"));

    first.read_to_end();
    EXPECT_TRUE(first.closed);
    events.publish("{\"after\":2}");
    for (Client* client : {&second, &third}) {
        EXPECT_TRUE(client->read_until("data: {\"after\":2}\n\n"));
        EXPECT_EQ(client->received.find("before"), std::string::npos);
        EXPECT_FALSE(client->closed);
    }

    events.close();
    for (Client* client : {&second, &third}) {
        client->read_to_end();
        EXPECT_TRUE(client->closed);
    }
}

TEST(EventStreamTest, AReaderThatStopsReadingIsToldToRescanRatherThanBufferedWithoutBound) {
    EventStream events;
    Client slow, keeping_up;
    events.adopt(slow.server_end, "");
    events.adopt(keeping_up.server_end, "");
    ASSERT_TRUE(keeping_up.read_until(": open\n\n"));
    // Far more than the socket's buffer and the stream's own, and than the events kept.
    const std::string padding(8192, 'x');
    for (int index = 0; index < 600; ++index) {
        events.publish("{\"n\":" + std::to_string(index) + ",\"pad\":\"" + padding + "\"}");
        ASSERT_TRUE(keeping_up.read_until("{\"n\":" + std::to_string(index) + ","));
    }
    EXPECT_EQ(keeping_up.received.find("\"everything\":true"), std::string::npos);
    EXPECT_TRUE(slow.read_until("\"everything\":true"));
    EXPECT_TRUE(slow.read_until("{\"n\":599,"));
    EXPECT_FALSE(slow.closed);
}

}  // namespace
}  // namespace fig
