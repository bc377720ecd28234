/*
 * Formats a TestRecord as one logfmt line in the caller's buffer, with endpoints rendered into
 * small stack arrays so that nothing is allocated.
 */
#include "TestRecord.h"

#include <cstdio>

namespace {

// "a.b.c.d:port", or "-" for an unknown endpoint; no allocation.
void FormatOrDash(const Ipv4Endpoint& e, char (&out)[24])
{
    // An all-zero endpoint means unknown here and prints as a dash.
    if (e.address == 0 && e.port == 0) {
        std::snprintf(out, sizeof out, "-");
        return;
    }
    std::snprintf(out, sizeof out, "%u.%u.%u.%u:%u", e.address >> 24, (e.address >> 16) & 0xFF, (e.address >> 8) & 0xFF,
                  e.address & 0xFF, e.port);
}

const char* PortChanged(const TestRecord& r)
{
    // A port change can be judged only when both the server role and the test server saw the
    // client.
    const bool known = r.clientAtServer.address != 0 && r.clientAtTest.address != 0;
    if (!known)
        return "unknown";
    return r.clientAtServer.port != r.clientAtTest.port ? "yes" : "no";
}

} // namespace

const char* TestOutcomeName(TestOutcome outcome)
{
    switch (outcome) {
    case TestOutcome::Acked:
        return "ack";
    case TestOutcome::NoAck:
        return "no_ack";
    case TestOutcome::NoProbe:
        return "no_probe";
    case TestOutcome::Unavailable:
        return "unavailable";
    case TestOutcome::Referred:
        return "referred";
    }
    // Reached only for values outside the enum.
    return "unknown";
}

std::size_t FormatTestRecord(const TestRecord& r, char* out, std::size_t size)
{
    char atServer[24];
    char atTest[24];
    char testServer[24];
    FormatOrDash(r.clientAtServer, atServer);
    FormatOrDash(r.clientAtTest, atTest);
    FormatOrDash(r.testServer, testServer);
    const int n = std::snprintf(
        out, size,
        "event=test outcome=%s policy=%s client_at_server=%s client_at_test=%s "
        "nat_port_changed=%s test_server=%s requests=%u probes=%u data_sent=%u duration_ms=%llu",
        TestOutcomeName(r.outcome), r.hasPolicy ? TestPolicyName(r.policy) : "-", atServer, atTest, PortChanged(r),
        testServer, r.requests, r.probes, r.dataSent, static_cast<unsigned long long>(r.durationMs));
    // snprintf returns the full would-be length, so a truncated line reports size - 1, the bytes
    // actually stored; a negative result or an empty buffer yields 0.
    if (n < 0 || size == 0)
        return 0;
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}
