#pragma once

#include "UpdateQuestion.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class GlobalData;
class ProductConstants;

// Asks the maker's web server whether a newer plug-in exists for the unit's serial number
// and offers the download page. The automatic check (calling) runs at most once a day per
// user account, remembered in <local application data>/<maker>/<update folder>/
// "UpdateSettings.ini" ("<day of year>:::<year - 1900>"), and only with a serial number; it
// shows nothing unless an update exists. The manual check (ManuelUpdate) always tells the
// outcome, unless no reply comes at all.
//
// Nothing here holds a host: both checks run on a worker, the request ends after
// UpdateRequest's time-out, or within a few tens of milliseconds of the quit request or
// Cancel. The check decides the outcome; the question it is given shows it, on the message
// thread, and its answer keeps copies of what it needs, so it outlives the instance safely.
// The owner of a check shares the object with the worker that runs it.
class CallHome
{
public:
    struct Options
    {
        std::string serverAddress;           // scheme and host; empty: "https://" + the product's server
        std::function<juce::Time()> clock;   // empty: the current time
    };

    // Without a question (null) the outcome is shown to nobody.
    CallHome (GlobalData* globalData, const ProductConstants* constants, std::shared_ptr<UpdateQuestion> question,
              Options options = {});

    CallHome (const CallHome&) = delete;
    CallHome& operator= (const CallHome&) = delete;

    // The automatic check: the day gate, then a GET and, when an update exists, the question
    // on the message thread. Any thread but the message thread; blocks for the request.
    void calling();

    // The manual check: a POST, then "Server is unavailable", "Perfect" or the download
    // question, posted to the message thread and shown there only while answerWanted (asked
    // there; empty: always) still wants it, so that a window closed meanwhile gets no box.
    // Blocks for the request, so the window's menu runs it on a worker. Any thread; returns 1.
    int ManuelUpdate (std::function<bool()> answerWanted = {});

    // Ends a request under way; the check then shows nothing. Any thread.
    void Cancel() noexcept { cancelled = true; }

    // The once-a-day gate; writes today's stamp whenever it answers true.
    bool IsCheckDue();

    // Reads the stamp into storedDay and storedYear. 1 read (also when the local application
    // data folder is unknown: nothing read); 0 the file is a folder; -1/-3 the maker's folder
    // cannot be made (no write access / failed); -2/-4 the same for the update folder; -5 the
    // file is empty; -10 it is missing or holds no ":::".
    int LoadFile();

    // Writes the stamp whole through a temporary file. 1 when the folders exist or could be
    // made (and when the local application data folder is unknown); negative otherwise.
    int SafeFile (const std::string& text);

    // The link of the last reply a manual check read, in any instance of this module.
    static std::string GetDownloadLink();

    // The manual question's answer: "Download" opens the page of the link stored at the
    // moment of the answer.
    struct ManuelUpdate_AlertWindowResultWorker
    {
        std::string serverAddress;
        void operator() (bool download) const;
    };

    std::string GetServerAddress() const { return serverAddress; }

private:
    enum class Operation
    {
        load,
        save
    };
    juce::File ResolveFolder (Operation operation, int& result) const;
    struct FolderLogLines
    {
        int noAccessCode;
        const char* noAccessText;
        int createFailedCode;
        const char* createFailedText;
    };
    int EnsureFolder (const juce::File& folder, const FolderLogLines& lines) const;
    bool StopRequested() const;
    void WriteTodaysStamp();

    GlobalData* const globalData;
    const ProductConstants* const globalSettings;
    const std::shared_ptr<UpdateQuestion> question;
    const std::string serverAddress;
    const std::function<juce::Time()> clock;
    std::atomic<bool> cancelled { false };

    int todayDay = 0;
    int storedDay = -1;   // nothing read yet: every day is after it
    int todayYear = 0;
    int storedYear = -1;
};
