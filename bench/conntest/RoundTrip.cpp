// Loopback round trips against the responder's server socket, for
// bench/conntest-bench.sh: sends MSG_SERVER_TEST, waits for the reply, and
// prints the median and 99th percentile in milliseconds.
//   conntest-roundtrip SERVER_PORT [COUNT]

#include "SocketPlatform.h"
#include "TestMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: conntest-roundtrip SERVER_PORT [COUNT]\n");
        return 64;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    // COUNT defaults to 1000 and is at least 1.
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The server is always on loopback, 127.0.0.1.
    const sockaddr_in server = ToSockaddr(Ipv4Endpoint{0x7F000001, port});
    const auto request = BuildServerTest();
    std::vector<double> samples;
    // One request in flight at a time: each pass sends, waits up to a second, and times from just
    // before sendto to just after recv.
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1)
            continue; // lost: not a sample
        std::uint8_t reply[64];
        if (::recv(fd, reply, sizeof reply, 0) < 0)
            continue;
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(fd);
    if (samples.empty()) {
        std::fprintf(stderr, "conntest-roundtrip: no replies\n");
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    // Picks index min(n - 1, q * n), truncated: with 1000 samples the median is index 500 and the
    // 99th percentile is index 990.
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))]; };
    // Median, 99th percentile, then the number of replies.
    std::printf("%.4f %.4f %zu\n", at(0.5), at(0.99), samples.size());
    return 0;
}
