#pragma once

#include <optional>
#include <string>

// What the plug-in and the maker's web server say to each other in an update check: the
// request path and the reading of the reply. The reply is read by plain search, like the
// unit's replies; every position is checked, so a cut-off or malformed reply reads as "no
// update information", never as an exception or a link made of stray bytes.
// Pure functions: any thread may call them.
namespace UpdateReply
{
constexpr size_t longestSerialPart = 20;

// "/Plugin/Windows/<serial part>/<version>": the serial without its first three
// characters, at most 20 of them, with every character but letters, digits, '-' and '_'
// percent-encoded, so no serial can add a path segment, a query or a dot segment.
// Nothing when no serial part is left (empty, up to three characters, or "Error", the
// value a failed serial read leaves).
std::optional<std::string> RequestPath (const std::string& serial, const std::string& version);

enum class Kind
{
    errorPage,       // the body holds "404" anywhere: the server's error page
    noInformation,   // the members are missing or cut off, or the link is not acceptable
    latestVersion,   // the second value does not say "true"
    updateAvailable
};

struct Reading
{
    Kind kind = Kind::noInformation;
    std::string link;   // only an acceptable link, else empty
};

// Three members "key:value" separated by commas, the third value quoted: the second value
// says whether an update exists ("true" in it), the third is the download page's path.
Reading Read (const std::string& body);

// A path on the server's own host: it starts with one '/' and holds only URL path and
// query characters (letters, digits, "-._~/?=&+:@,;" and '%' with two hex digits). No
// quote, blank, '$', '(', backtick, backslash or fragment, whatever opens it later.
bool IsAcceptableLink (const std::string& link);
}   // namespace UpdateReply
