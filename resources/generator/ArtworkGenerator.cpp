// Draws the plug-in's pictures and writes them into the folder given on the command line.
// Runs at build time; the plug-in embeds the results. Further arguments, when given, limit the
// run to the pictures whose file names contain one of them (handy while working on one).
#include "ArtworkDrawing.h"
#include "Pictures.h"

#include "core/Resampling.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Job
{
    juce::String fileName;
    int width, height;
    std::function<juce::Image()> draw;
    bool drawsText = true;   // JUCE's FreeType typefaces must not be used by two threads at once
    // A filmstrip's frame count and the frame sides of its smaller renditions, each written
    // beside it as <name>_<side>.png: the window draws them at the usual GUI sizes without
    // decoding the full strip.
    int frames = 0;
    std::vector<int> renditionSides {};
};

juce::String numbered (const char* stem, int number)
{
    return stem + juce::String (number).paddedLeft ('0', 2) + ".png";
}

// The order puts the slowest pictures first so that the threads finish together.
std::vector<Job> allJobs()
{
    std::vector<Job> jobs {
        { "knob_strip.png", 250, 45000, [] { return Pictures::potStrip(); }, false, 180, { 66, 120 } },
        { "load_spinner.png", 300, 45000, [] { return Pictures::spinnerStrip(); }, false, 150, { 165 } },
        { "preset_page.jpg", 2560, 1600, [] { return Pictures::presetPage(); } },
        { "folder_icon.png", 96, 96, [] { return Pictures::folderIcon(); }, false },
        { "front_plate.png", 1600, 437, [] { return Pictures::frontPlate(); } },
        { "frame_overlay.png", 1600, 438, [] { return Pictures::frameOverlay(); } },
        { "mode_knob_strip.png", 250, 3000, [] { return Pictures::modeStrip(); }, false, 12, { 66, 120 } },
        { "meter_status.png", 800, 480, [] { return Pictures::statusFace(); } },
        { "clip_in_warning.png", 72, 45, [] { return Pictures::clipLed (false, false); }, false },
        { "clip_in_danger.png", 72, 45, [] { return Pictures::clipLed (false, true); }, false },
        { "clip_out_warning.png", 72, 45, [] { return Pictures::clipLed (true, false); }, false },
        { "clip_out_danger.png", 72, 45, [] { return Pictures::clipLed (true, true); }, false },
        { "no_device.png", 300, 300, [] { return Pictures::noDevice(); }, false },
        { "bypass_on.png", 236, 236, [] { return Pictures::bypassLamp (true); }, false },
        { "bypass_off.png", 236, 236, [] { return Pictures::bypassLamp (false); }, false },
        { "maker_logo.png", 230, 80, [] { return Pictures::makerLogo(); } },
    };

    for (int face = 1; face <= Pictures::meterFaceCount; ++face)
        jobs.push_back ({ numbered ("meter_face_", face), 800, 480, [face] { return Pictures::meterFace (face); } });
    for (int program = 1; program <= Pictures::programCount; ++program)
        jobs.push_back (
            { numbered ("program_", program), 800, 77, [program] { return Pictures::programStrip (program); } });
    return jobs;
}

bool runJob (const Job& job, const juce::File& folder, juce::String& error)
{
    const auto image = job.draw();
    if (image.getWidth() != job.width || image.getHeight() != job.height)
    {
        error =
            job.fileName + " came out " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight());
        return false;
    }

    const auto file = folder.getChildFile (job.fileName);
    const bool written = file.hasFileExtension ("jpg") ? ArtworkDrawing::writeJpeg (image, file, 0.88f)
                                                       : ArtworkDrawing::writePng (image, file);
    if (! written)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    // Reduced the way the window reduces the frames it draws, so that they look the same.
    for (const int side : job.renditionSides)
    {
        const auto rendition =
            folder.getChildFile (file.getFileNameWithoutExtension() + "_" + juce::String (side) + ".png");
        if (! ArtworkDrawing::writePng (Resampling::strip (image, job.frames, side), rendition))
        {
            error = "cannot write " + rendition.getFullPathName();
            return false;
        }
    }
    return true;
}
}   // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: VellmorinArtworkGenerator <output folder> [name filter...]\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    if (! ArtworkDrawing::typefacesAvailable())
    {
        std::cerr << "the DejaVu Sans, Serif and Mono typefaces are missing (Debian: fonts-dejavu-core)\n";
        return 1;
    }

    auto jobs = allJobs();
    if (argc > 2)
    {
        std::vector<Job> chosen;
        for (auto& job : jobs)
            for (int i = 2; i < argc; ++i)
                if (job.fileName.contains (argv[i]))
                {
                    chosen.push_back (job);
                    break;
                }
        jobs = chosen;
    }

    // Pictures with text are drawn one after the other on one thread; the others are shared
    // out over the remaining threads, and the text thread helps with them when it is done.
    std::vector<const Job*> textJobs, plainJobs;
    for (const auto& job : jobs)
        (job.drawsText ? textJobs : plainJobs).push_back (&job);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::atomic<size_t> nextPlain { 0 };
    std::atomic<bool> failed { false };
    std::mutex errorLock;

    auto run = [&] (const Job& job)
    {
        juce::String error;
        if (! runJob (job, folder, error))
        {
            const std::lock_guard<std::mutex> hold (errorLock);
            std::cerr << error << "\n";
            failed = true;
        }
    };
    auto plainWorker = [&]
    {
        for (auto index = nextPlain++; index < plainJobs.size(); index = nextPlain++)
            run (*plainJobs[index]);
    };

    std::vector<std::thread> threads;
    threads.emplace_back (
        [&]
        {
            for (const auto* job : textJobs)
                run (*job);
            plainWorker();
        });
    const auto plainThreads = juce::jlimit (1u, 7u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < plainThreads; ++i)
        threads.emplace_back (plainWorker);
    for (auto& thread : threads)
        thread.join();

    std::cout << "drew " << jobs.size() << " pictures in "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms\n";
    return failed ? 1 : 0;
}
