#pragma once

// What a GO proves, chosen per test server: where its data comes from.

#include <optional>
#include <string_view>

enum class TestPolicy {
    SamePort,  // from the probed address and port: inbound UDP works once the user has sent out
    OtherPort, // from another port of the same address: the user's NAT does not filter by port
};

std::optional<TestPolicy> ParseTestPolicy(std::string_view text);
const char* TestPolicyName(TestPolicy policy);
