/*
 * Checks the reply handling of the update check against tables of inputs. RequestPath must turn a
 * serial and a version into a request path, or into nothing when the serial does not start with
 * "VEL" followed by more characters. Read sorts a reply body into a Kind and a link.
 * IsAcceptableLink decides which links count as usable. Any link that is rejected, and any cut-off
 * body, must never read as updateAvailable.
 */
#include "link/UpdateReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using UpdateReply::Kind;

namespace
{
// Builds a body shaped like the server's reply. The second argument goes in unquoted, so both true
// and "true" can be tried. The link is pasted in without escaping, so a link that holds a quote
// changes where the body's quotes fall.
std::string reply (const std::string& second, const std::string& link)
{
    return "{\"version\":\"2_2_17\",\"update\":" + second + ",\"link\":\"" + link + "\"}";
}
}   // namespace

TEST (UpdateReply, RequestPathCarriesTheSerialPartAndTheVersion)
{
    struct Case
    {
        const char* serial;
        std::optional<std::string> path;
    };
    // The path keeps what follows "VEL". For example, "VEL1234567" gives the segment 1234567,
    // capped at 20 characters. Every reserved byte is percent-encoded with uppercase hex, so the
    // segment stays a single segment.
    const Case cases[] = {
        { "", std::nullopt },
        { "V", std::nullopt },
        { "VE", std::nullopt },
        { "VEL", std::nullopt },
        { "Error", std::nullopt },
        { "VEL1", "/Plugin/Windows/1/2_2_16" },
        { "VEL1234567", "/Plugin/Windows/1234567/2_2_16" },
        // 30 characters: the 4th to the 23rd.
        { "VEL12345678901234567890ABCDEFG", "/Plugin/Windows/12345678901234567890/2_2_16" },
        // Nothing the serial holds can add a segment, a query, a fragment or a dot segment.
        { "VEL12/../x", "/Plugin/Windows/12%2F%2E%2E%2Fx/2_2_16" },
        { "VEL..", "/Plugin/Windows/%2E%2E/2_2_16" },
        { "VELa?b=c#d", "/Plugin/Windows/a%3Fb%3Dc%23d/2_2_16" },
        { "VELa b\"c%", "/Plugin/Windows/a%20b%22c%25/2_2_16" },
        { "VEL-_x\xc3\xa4", "/Plugin/Windows/-_x%C3%A4/2_2_16" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        EXPECT_EQ (UpdateReply::RequestPath (c.serial, "2_2_16"), c.path);
    }
}

TEST (UpdateReply, ReadsTheThreeMembers)
{
    struct Case
    {
        const char* name;
        std::string body;
        Kind kind;
        std::string link;
    };
    // A reply with update false still reads as latestVersion. It keeps its link only when that
    // link is acceptable. A "404" in the link, or an HTML error page, reads as errorPage. A body
    // that is too short, malformed or quoteless reads as noInformation.
    const Case cases[] = {
        { "update", reply ("true", "/download/vellmorin?v=2_2_17"), Kind::updateAvailable,
          "/download/vellmorin?v=2_2_17" },
        { "quoted true", reply ("\"true\"", "/dl"), Kind::updateAvailable, "/dl" },
        { "latest, link kept", reply ("false", "/download/vellmorin"), Kind::latestVersion, "/download/vellmorin" },
        { "latest, empty link", reply ("false", ""), Kind::latestVersion, "" },
        { "latest, unusable link", reply ("false", "https://elsewhere.example/x"), Kind::latestVersion, "" },
        { "404 in the link", reply ("true", "/download/404"), Kind::errorPage, "" },
        { "error page", "<html><h1>404 Not Found</h1></html>", Kind::errorPage, "" },
        { "no comma", "{\"update\":true}", Kind::noInformation, "" },
        { "one comma", "{\"version\":\"2_2_17\",\"update\":true}", Kind::noInformation, "" },
        { "no colon after the first comma", "{\"a\":\"1\",true", Kind::noInformation, "" },
        { "no colon after the second comma", "{\"a\":1,\"update\":true,\"link\"\"/dl\"}", Kind::noInformation, "" },
        { "no quote", "{a:1,update:true,link:/dl}", Kind::noInformation, "" },
        { "last quote before the link", "{\"a\":1,\"update\":true,\"link\":/dl}", Kind::noInformation, "" },
        { "empty body", "", Kind::noInformation, "" },
        { "update without a link", reply ("true", ""), Kind::noInformation, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reading = UpdateReply::Read (c.body);
        EXPECT_EQ (reading.kind, c.kind);
        EXPECT_EQ (reading.link, c.link);
    }
}

// A link is only ever a path on the server's own host: whatever else a reply offers is no
// update at all, so nothing is ever opened for it.
TEST (UpdateReply, HostileLinksAreNoUpdate)
{
    // Each of these links holds a quote, a shell construct, a space, a backslash, a fragment, a
    // bad escape, another host, a scheme, no leading slash or a line break.
    const char* const links[] = {
        "/dl\"; xdg-open /etc/passwd; \"",
        "/dl$(touch /tmp/owned)",
        "/dl`touch /tmp/owned`",
        "/dl'x'",
        "/dl x",
        "/dl\\..\\x",
        "/dl#fragment",
        "/dl%2",
        "/dl%zz",
        "//elsewhere.example/dl",
        "https://elsewhere.example/dl",
        "javascript:alert(1)",
        "dl",
        "/dl\nLocation: x",
    };

    for (const auto* link : links)
    {
        SCOPED_TRACE (link);
        EXPECT_FALSE (UpdateReply::IsAcceptableLink (link));
        // The reply says update true here, so only the rejection of the link keeps it from reading
        // as updateAvailable.
        const auto reading = UpdateReply::Read (reply ("true", link));
        EXPECT_EQ (reading.kind, Kind::noInformation);
        EXPECT_EQ (reading.link, "");
    }

    // Links that must pass: the root path, a query with "&", a complete two-digit escape, and
    // common path punctuation.
    for (const auto* link : { "/", "/download/vellmorin", "/dl?os=win&v=2_2_17", "/a%20b", "/a-b_c.d~e/f:g@h,i;j+k" })
        EXPECT_TRUE (UpdateReply::IsAcceptableLink (link)) << link;
}

// Every cut of a good reply short of its last quote is no update: a cut never yields a link
// made of what happened to arrive.
TEST (UpdateReply, CutOffRepliesAreNoUpdate)
{
    const auto full = reply ("true", "/download/vellmorin");
    // This is the quote that closes the link value, the final character of the body.
    const auto lastQuote = full.rfind ('"');

    // The loop stops short of that quote, so every cut lacks the closing quote of the link.
    for (size_t length = 0; length < lastQuote; ++length)
    {
        const auto reading = UpdateReply::Read (full.substr (0, length));
        EXPECT_NE (reading.kind, Kind::updateAvailable) << full.substr (0, length);
    }
    // Adding that one quote back must be enough to yield the whole link.
    EXPECT_EQ (UpdateReply::Read (full.substr (0, lastQuote + 1)).link, "/download/vellmorin");
}
