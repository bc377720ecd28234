/*
 * Builds the problem report's mailto URL: BuildReportBody joins the intro, log and user text,
 * PercentEncode escapes each byte outside the unreserved set as %XX, and BuildReportUrl joins the
 * address, encoded subject and encoded body. PercentDecode reverses the escaping, reads either hex
 * case, and fails on a short or non-hex escape.
 */
#include "ReportUrl.h"

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string PercentEncode(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // At worst every byte becomes three characters.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Unsigned, so a UTF-8 byte such as 0xC3 indexes kHex as 12 and 3, giving "%C3", instead
        // of going negative.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The two hex digits must fit: "%4" at the end returns nullopt.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // Skips both digits; "%2f" decodes to '/'.
        i += 2;
    }
    return out;
}

std::string BuildReportBody(std::string_view logUtf8, std::string_view userTextUtf8)
{
    std::string body(kReportIntro);
    body += "\r\n\r\n";
    body += logUtf8;
    body += "\r\n\r\n\r\n";
    body += userTextUtf8;
    return body;
}

std::string BuildReportUrl(std::string_view supportAddress, std::string_view logUtf8, std::string_view userTextUtf8)
{
    std::string url = "mailto:";
    // The address goes in unencoded; only subject and body are escaped.
    url += supportAddress;
    url += "?subject=";
    url += PercentEncode(kReportSubject);
    url += "&body=";
    url += PercentEncode(BuildReportBody(logUtf8, userTextUtf8));
    return url;
}
