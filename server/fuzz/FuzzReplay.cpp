// Runs the fuzz target without libFuzzer, so ordinary builds test it too: on
// every file given (the stored corpus) and on generated scripts that mix
// valid messages with noise.

#include "TestMessages.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Declared here and defined by the fuzz target it is linked with, so the same checks run without
// libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    // Each argument is read whole as one input; a file that cannot be opened yields an empty
    // vector and the target still runs with size zero.
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    const auto test = BuildServerTest();
    const auto probe = BuildPeerProbe();
    const auto ack = BuildPeerAck();
    // A fixed seed makes every run generate the same scripts, so a failing script comes back on
    // the next run.
    std::mt19937 random(20261215u);
    for (int run = 0; run < 3000; ++run) {
        // These two leading bytes are the settings bytes the target reads before its steps: the
        // first picks roles, referral and policy, the second whether a test server is named.
        std::vector<std::uint8_t> script = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
        const int steps = 1 + static_cast<int>(random() % 40);
        for (int s = 0; s < steps; ++s) {
            std::vector<std::uint8_t> body;
            // Three cases out of four send a well-formed message; the fourth sends 0 to 19 random
            // bytes.
            switch (random() % 4) {
            case 0:
                body.assign(test.begin(), test.end());
                break;
            case 1:
                body.assign(probe.begin(), probe.end());
                break;
            case 2:
                body.assign(ack.begin(), ack.end());
                break;
            default:
                body.resize(random() % 20);
                for (auto& b : body)
                    b = static_cast<std::uint8_t>(random());
            }
            // One body in eight gets a single bit flipped, which yields inputs that are almost
            // valid.
            if (random() % 8 == 0 && !body.empty())
                body[random() % body.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            script.push_back(static_cast<std::uint8_t>(random() % 3));
            script.push_back(static_cast<std::uint8_t>(random() % 8));
            // The time byte stays below 64, so one step advances the clock by at most 63 × 50 =
            // 3150 ms.
            script.push_back(static_cast<std::uint8_t>(random() % 64));
            script.push_back(static_cast<std::uint8_t>(body.size()));
            script.insert(script.end(), body.begin(), body.end());
        }
        LLVMFuzzerTestOneInput(script.data(), script.size());
    }
    std::puts("fuzz replay: all inputs passed");
    return 0;
}
