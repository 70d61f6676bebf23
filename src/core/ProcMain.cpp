#include "VellmorinProcessor.h"

#include "GlobalData.h"

// Synchronisation with the linked unit: status fetch, recall, change sending, full upload.

void VellmorinProcessor::GetDeviceStatus()
{
}

void VellmorinProcessor::ReadKnobValues()
{
}

void VellmorinProcessor::SendAllKnobs()
{
    stateLoaded = false;
}

void VellmorinProcessor::SendChangedKnobs()
{
}

void VellmorinProcessor::GetKnobsFromDevice()
{
}

void VellmorinProcessor::StartStatusFetch()
{
    const bool started = workers.start ([this] { statusFetchBusy = false; });
    if (! started)
        statusFetchBusy = false;
}
