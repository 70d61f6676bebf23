#pragma once

#include <functional>
#include <string>

// One HTTP(S) request to the maker's web server, bounded in time and cancellable: the
// caller's thread runs it and looks at the cancel test every few tens of milliseconds, so a
// stalled server never holds a closing host. Follows up to five redirects (HTTP and HTTPS
// only); the body is kept up to longestBody bytes.
class UpdateRequest
{
public:
    enum class Method
    {
        get,
        post
    };   // a POST sends an empty body

    static constexpr int timeoutMs = 10000;   // connection and whole transfer, redirects included
    static constexpr size_t longestBody = 65536;

    struct Result
    {
        bool replied = false;   // a complete reply arrived (of any status)
        int status = 0;         // the last reply's HTTP status
        std::string body;

        bool succeeded() const { return replied && status >= 200 && status < 300; }
    };

    // Blocks until the reply, a failure, the time-out or cancelled() answering true.
    static Result Send (const std::string& url, Method method, const std::function<bool()>& cancelled,
                        int timeoutMilliseconds = timeoutMs);
};
