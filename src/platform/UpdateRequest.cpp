#include "UpdateRequest.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <curl/curl.h>
 #include <dlfcn.h>
 #include <memory>
 #include <mutex>
#else
 #include <atomic>
 #include <thread>
#endif

namespace
{
constexpr int maximumRedirects = 5;
constexpr int cancelLookMs = 20;
}   // namespace

#if JUCE_LINUX || JUCE_BSD
// JUCE's own curl stream waits up to a second in select() where no cancel reaches it, and
// bounds a stalled server only by its low-speed rule. libcurl's multi interface, driven
// here in short waits, ends within one wait of a cancel and has a real overall time-out.
namespace
{
struct Transfer
{
    std::string body;
    bool tooLong = false;
};

size_t keepBody (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    if (transfer.body.size() + bytes > UpdateRequest::longestBody)
    {
        transfer.tooLong = true;
        return 0;   // ends the transfer
    }
    transfer.body.append (data, bytes);
    return bytes;
}

// A cancelled request leaves a name lookup still under way to finish on libcurl's resolver
// thread rather than wait for it (the lookup can take as long as the system's DNS time-outs).
// That thread runs libcurl's code after the plug-in may be gone, so libcurl stays loaded for
// the rest of the process.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        curl_global_init (CURL_GLOBAL_DEFAULT);
                        Dl_info library {};
                        if (::dladdr (reinterpret_cast<void*> (&curl_easy_init), &library) != 0
                            && library.dli_fname != nullptr)
                            ::dlopen (library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    });
}

struct EasyDeleter
{
    void operator() (CURL* easy) const { curl_easy_cleanup (easy); }
};
struct MultiDeleter
{
    void operator() (CURLM* multi) const { curl_multi_cleanup (multi); }
};

bool configure (CURL* easy, const std::string& url, UpdateRequest::Method method, int timeoutMs, Transfer& transfer)
{
    bool ok = curl_easy_setopt (easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) maximumRedirects) == CURLE_OK;
 #if LIBCURL_VERSION_NUM >= 0x075500
    // A redirect must not lead to a file, a mail server or anything else libcurl can speak,
    // nor from HTTPS down to plain HTTP.
    const bool secure = url.rfind ("https:", 0) == 0;
    ok = ok && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
 #endif
 #if LIBCURL_VERSION_NUM >= 0x075700
    ok = ok && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
 #endif
    ok = ok && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, keepBody) == CURLE_OK;
    ok = ok && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (method == UpdateRequest::Method::post)
    {
        ok = ok && curl_easy_setopt (easy, CURLOPT_POSTFIELDS, "") == CURLE_OK;
        ok = ok && curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK;
        // After a 301 or 302 the POST stays a POST, as the server asked for it.
        ok = ok && curl_easy_setopt (easy, CURLOPT_POSTREDIR, (long) CURL_REDIR_POST_ALL) == CURLE_OK;
    }
    return ok;
}
}   // namespace

UpdateRequest::Result UpdateRequest::Send (const std::string& url, Method method,
                                           const std::function<bool()>& cancelled, int timeoutMilliseconds)
{
    Result result;
    initialiseOnce();

    Transfer transfer;
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr || ! configure (easy.get(), url, method, timeoutMilliseconds, transfer))
        return result;

    if (curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return result;

    CURLcode outcome = CURLE_OPERATION_TIMEDOUT;
    for (int running = 1; running > 0;)
    {
        if (cancelled != nullptr && cancelled())
            break;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            break;
        if (running > 0 && curl_multi_wait (multi.get(), nullptr, 0, cancelLookMs, nullptr) != CURLM_OK)
            break;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read (multi.get(), &left))
            if (message->msg == CURLMSG_DONE)
                outcome = message->data.result;
    }

    long status = 0;
    curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle (multi.get(), easy.get());

    if (outcome == CURLE_OK && ! transfer.tooLong)
    {
        result.replied = true;
        result.status = (int) status;
        result.body = std::move (transfer.body);
    }
    return result;
}

#else
// Elsewhere the framework's request runs on a thread of this call, which the cancel test
// ends through the stream's own cancel (WinINet and NSURLSession stop at once).
UpdateRequest::Result UpdateRequest::Send (const std::string& url, Method method,
                                           const std::function<bool()>& cancelled, int timeoutMilliseconds)
{
    Result result;
    auto address = juce::URL (juce::String::fromUTF8 (url.c_str()));
    if (method == Method::post)
        address = address.withPOSTData (juce::MemoryBlock());

    juce::WebInputStream stream (address, method == Method::post);
    stream.withConnectionTimeout (timeoutMilliseconds).withNumRedirectsToFollow (maximumRedirects);

    std::atomic<bool> done { false };
    juce::String body;
    bool connected = false;
    std::thread request (
        [&]
        {
            connected = stream.connect (nullptr);
            if (connected)
                body = stream.readEntireStreamAsString().substring (0, (int) longestBody);
            done = true;
        });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! done && ! (cancelled != nullptr && cancelled()) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (cancelLookMs);
    const bool finishedInTime = done;
    if (! finishedInTime)
        stream.cancel();
    request.join();

    if (finishedInTime && connected && ! stream.isError())
    {
        result.replied = true;
        result.status = stream.getStatusCode();
        result.body = body.toStdString();
    }
    return result;
}
#endif
