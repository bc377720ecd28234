/*
 * Tests the report URL helpers: the fixed mailto prefix and intro, a round trip of log and user
 * text, which bytes PercentEncode leaves raw, and rejection of malformed escapes by PercentDecode.
 * DecodedBody strips the known prefix and decodes the rest, so cases compare plain text.
 */
#include "ReportUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kAddress = "support@talvora.example";
constexpr const char* kPrefix = "mailto:support@talvora.example?subject=%20Report&body=";

// What the mail program gets for a log and a user text: the body after
// decoding the URL's body parameter.
std::string DecodedBody(const std::string& url)
{
    const std::string prefix = kPrefix;
    // On a wrong prefix or a body that does not decode, it records a failure and returns empty, so
    // the caller's comparison fails too and the other cases still run.
    if (url.compare(0, prefix.size(), prefix) != 0) {
        ADD_FAILURE() << "unexpected URL start: " << url;
        return {};
    }
    const auto decoded = PercentDecode(url.substr(prefix.size()));
    if (!decoded) {
        ADD_FAILURE() << "body does not decode: " << url;
        return {};
    }
    return *decoded;
}

TEST(ReportUrl, AddressSubjectAndIntroAreFixed)
{
    const std::string url = BuildReportUrl(kAddress, "", "");
    // With an empty log and text, the body is the intro and five encoded CRLFs: two after the
    // intro and three before the user text, matching the layout checked below.
    EXPECT_EQ(url, std::string(kPrefix) + "The%20Test%20result%20is%3A%0D%0A%0D%0A%0D%0A%0D%0A%0D%0A");
}

struct RoundTripCase {
    const char* name;
    std::string log;
    std::string userText;
};

TEST(ReportUrl, LogAndUserTextComeBackIntact)
{
    const RoundTripCase cases[] = {
        {"typical log", "Local Network Information:\r\nLocal IP: 10.0.0.2, Port: 2350\r\n\r\n>>> Sending",
         "a@b.example"},
        {"ampersand would start a new header", "a&body=evil&cc=x@y", "Tom & Jerry"},
        {"hash would end the URL", "#fragment", "#1"},
        {"percent would be read as an escape", "100% lost %0a %zz", "%"},
        {"question mark and equals", "?subject=x", "k=v?"},
        {"lone CR and LF survive", "a\rb\nc\r\n", "x\ny"},
        {"UTF-8 bytes of non-ASCII text", "M\xC3\xBCller \xE2\x82\xAC", "J\xC3\xB6rg"},
        {"plus and blanks", "a + b  c", " lead and trail "},
        {"empty user text", "log", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = BuildReportUrl(kAddress, c.log, c.userText);
        EXPECT_EQ(DecodedBody(url), "The Test result is:\r\n\r\n" + c.log + "\r\n\r\n\r\n" + c.userText);
        // Nothing a mail program or the shell treats as syntax is left raw in the body.
        const std::string body = url.substr(std::string(kPrefix).size());
        // Checks the still-encoded body; any of these characters found raw means some input was
        // not escaped.
        EXPECT_EQ(body.find_first_of("&#?= \r\n+"), std::string::npos) << body;
        for (char ch : body) {
            // The cast makes bytes 0x80 and above compare as large values rather than negative
            // chars.
            EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << "raw non-ASCII byte in " << body;
        }
    }
}

TEST(ReportUrl, LineBreaksBecomeEncodedCrLf)
{
    const std::string url = BuildReportUrl(kAddress, "one\r\ntwo", "");
    EXPECT_NE(url.find("one%0D%0Atwo"), std::string::npos) << url;
}

TEST(ReportUrl, EncodesOnlyOutsideUnreserved)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"unreserved kept", "AZaz09-._~", "AZaz09-._~"},
        {"blank", " ", "%20"},
        {"reserved", "&#%?=/:@+", "%26%23%25%3F%3D%2F%3A%40%2B"},
        {"controls", std::string("\0\r\n\x7F", 4), "%00%0D%0A%7F"},
        {"high bytes upper-case hex", "\xC3\xA9\xFF", "%C3%A9%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(c.in), c.out) << c.name;
    }
}

TEST(ReportUrl, DecodeRejectsBrokenEscapes)
{
    // Each has a percent sign without two hex digits after it: at the end, with one digit only, or
    // with a non-hex character.
    const char* broken[] = {"%", "%4", "abc%", "%G0", "%0g", "x%2"};
    for (const char* text : broken) {
        EXPECT_FALSE(PercentDecode(text).has_value()) << text;
    }
    // Lower-case hex such as "2f" is accepted on decode, while the encoder writes upper case.
    EXPECT_EQ(PercentDecode("%41%62c%2f"), "Abc/");
}

} // namespace
