/*
 * Holds state that several threads read and write: knob values with change flags, switch and
 * bypass states, the device address, preset paths and list texts, kept in atomics or behind
 * textLock. Many setters store a value and raise a matching flag, which another thread later reads
 * and clears, as CheckKnobChanged and CheckFpsChanged do. GUI settings go out as text. The size,
 * knob resolution, serial and zero-preset setters, and ApplyLoadedGuiSettings, call
 * SafeGuiSettings, which builds the whole text and passes it to the writer given at construction
 * under one process-wide lock. SystemTime converts the system clock to calendar fields and back
 * with integer date arithmetic.
 */
#include "GlobalData.h"

#include "Log.h"
#include "StringConversion.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

namespace
{
// One writer at a time in the whole process: every instance's setters may run on any
// thread, and the text must be built and written as one step so the last writer holds
// every value set before it. Never destroyed, so a late worker can still take it.
std::mutex& guiSettingsFileLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

// A serial with a ';' or a line break would shift the positional GuiSettings items.
std::string cutAtSeparatorOrControl (const std::string& text)
{
    // For example "AB;CD" and "AB\nCD" both keep "AB". Text without such a character comes back
    // whole, and an empty serial stays empty.
    const auto end = std::find_if (text.begin(), text.end(),
                                   [] (char c)
                                   {
                                       const auto byte = static_cast<unsigned char> (c);
                                       return c == ';' || byte < 0x20 || byte == 0x7f;
                                   });
    return { text.begin(), end };
}

std::string spacedOut (const std::string& part)
{
    // Every character is followed by one blank, the last one included: "12" becomes "1 2 ", and an
    // empty part stays empty.
    std::string spaced;
    for (char c : part)
    {
        spaced += c;
        spaced += ' ';
    }
    return spaced;
}

// Float to int by truncation, without the undefined behaviour of an out-of-range cast.
int truncateToInt (float value)
{
    // NaN compares false with everything, so it is caught first and mapped to 0.
    if (std::isnan (value))
        return 0;
    // Both limits are exact in double, so the cast is always defined: 3.9 gives 3, -3.9 gives -3,
    // and 1e20 gives INT_MAX.
    const double clamped =
        std::clamp (static_cast<double> (value), static_cast<double> (INT_MIN), static_cast<double> (INT_MAX));
    return static_cast<int> (clamped);
}

// Each part up to the next '.', every character followed by a blank. Without a '.' the
// rest stays the source, so the later parts repeat it.
std::array<std::string, 4> octetsForDisplay (const std::string& ip)
{
    std::array<std::string, 4> parts;
    std::string rest = ip;
    // For example "12.3" gives "1 2 ", "3 ", "3 ", "3 ", and an empty address gives four empty
    // parts.
    for (auto& part : parts)
    {
        const auto dot = rest.find ('.');
        part = spacedOut (rest.substr (0, dot));
        if (dot != std::string::npos)
            rest.erase (0, dot + 1);
    }
    return parts;
}

bool isListEntry (GlobalData::List list, int index)
{
    const auto listNumber = static_cast<int> (list);
    // Both the list number and the index must be in range, so a List cast from an out-of-range
    // integer is refused like a bad index.
    return listNumber >= 0 && listNumber < static_cast<int> (GlobalData::List::count) && index >= 0
           && index < GlobalData::listSize;
}

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civilFromDays (long long days, int& year, int& month, int& day)
{
    // Shifts the count so years run from March to February (shifted month 0 is March), which puts
    // the leap day last in each year; 146097 is the number of days in 400 Gregorian years. Tracing
    // day 0 gives era 4, day of era 135080, year of era 369, day of year 306 and shifted month 10,
    // which comes out as 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int> (dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int> (shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int> (yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse: days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil (int year, int month, int day)
{
    // Moves January and February to the end of the previous year, matching civilFromDays.
    // 1970-01-01 becomes year 1969, era 4, day of year 306 and day of era 135080, and finally
    // returns 0.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
}   // namespace

GlobalData::SystemTime GlobalData::SystemTime::now()
{
    constexpr long long msPerDay = 86400000;
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Floor division, so times before 1970 still get a non-negative msOfDay: -1 ms gives day -1
    // and 86399999 ms, i.e. 23:59:59.999.
    const long long days = (ms >= 0 ? ms : ms - msPerDay + 1) / msPerDay;
    const long long msOfDay = ms - days * msPerDay;

    int year = 0, month = 0, day = 0;
    civilFromDays (days, year, month, day);

    SystemTime time;
    time.year = static_cast<std::uint16_t> (year);
    time.month = static_cast<std::uint16_t> (month);
    // A C++ remainder of negative days is negative, down to -6, and adding 11 keeps the sum
    // positive. Day -1 gives 10 % 7 = 3, a Wednesday.
    time.dayOfWeek = static_cast<std::uint16_t> (((days % 7) + 11) % 7);   // 1970-01-01 was a Thursday, Sunday is 0
    time.day = static_cast<std::uint16_t> (day);
    time.hour = static_cast<std::uint16_t> (msOfDay / 3600000);
    time.minute = static_cast<std::uint16_t> (msOfDay / 60000 % 60);
    time.second = static_cast<std::uint16_t> (msOfDay / 1000 % 60);
    time.milliseconds = static_cast<std::uint16_t> (msOfDay % 1000);
    return time;
}

long long GlobalData::SystemTime::toMilliseconds() const
{
    const long long days = daysFromCivil (year, month, day);
    // Rebuilds milliseconds since 1970 from the fields. 1970-01-01 00:00:00.000 gives 0, and a
    // value from now() gives back the whole-millisecond count it started from.
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + milliseconds;
}

GlobalData::GlobalData (const ProductConstants* constants, GuiSettingsWriter writeGuiSettings)
    : globalSettings (constants),
      guiSettingsWriter (std::move (writeGuiSettings)),
      lastSendSystemTime (SystemTime::now())
{
    // Every knob slot starts at 0, with no change and no manual move flagged.
    for (auto& value : knobValue)
        value.store (0.0f);
    for (auto& changed : knobChanged)
        changed.store (false);
    for (auto& moved : manualOverwrite)
        moved.store (false);
}

//==============================================================================
void GlobalData::SetDualMono()
{
    dualMono.store (true);
    SetDualMonoOn (true);
}

void GlobalData::ClearDualMono()
{
    dualMono.store (false);
    SetDualMonoOff (true);
}

void GlobalData::SetAutoGain (bool on)
{
    autoGain.store (on);
    SetAutoGainChanged (true);
}

void GlobalData::SetSwitch22 (bool on)
{
    switch22.store (on);
    SetSwitch22Changed (true);
}

void GlobalData::SetBypass (int state)
{
    bypass.store (state);
    SetBypassChanged (true);
}

void GlobalData::SetScreenBrightness (float value)
{
    screenBrightness.store (value);
    SetScreenBrightnessChanged (true);
}

// Unlike SetScreenBrightness, this raises no change flag; it only stores the value together with
// its range.
void GlobalData::SetScreenBrightnessFromUnit (float value, float maximum, float minimum) noexcept
{
    screenBrightness.store (value);
    SetScreenBrightnessMax (maximum);
    SetScreenBrightnessMin (minimum);
}

void GlobalData::SetProgram (int program)
{
    // Stores one more than the argument, so 0 becomes 1.
    programNumber.store (program + 1);
    SetProgramChanged (true);
}

void GlobalData::SetDeviceFound()
{
    deviceFound.store (true);
    SetMacRefreshRequest (true);
}

void GlobalData::SetPleaseExit()
{
    VELLMORIN_LOG (0, "Please quit right now!", "Vellmorin");
    pleaseExit.store (true);
}

void GlobalData::SetDeviceFinderDone()
{
    VELLMORIN_LOG (100, "device finder done gesetzt",
                   globalSettings != nullptr ? globalSettings->GetProductName() : std::string());
    SetDeviceFinderRunning (false);
}

//==============================================================================
float GlobalData::GetKnobValue (int index) const noexcept
{
    return isSlotIndex (index) ? knobValue[(size_t) index].load() : 0.0f;
}

void GlobalData::SetKnobValue (int index, float value) noexcept
{
    if (! isSlotIndex (index))
        return;
    knobValue[(size_t) index].store (value);
    // Every stored value raises its change flag, even when it equals the previous one.
    knobChanged[(size_t) index].store (true);
}

bool GlobalData::GetKnobChanged (int index) const noexcept
{
    return isSlotIndex (index) && knobChanged[(size_t) index].load();
}

void GlobalData::SetKnobChanged (int index, bool changed) noexcept
{
    if (isSlotIndex (index))
        knobChanged[(size_t) index].store (changed);
}

bool GlobalData::CheckKnobChanged (int index) noexcept
{
    // exchange reads and clears the flag in one step, so a SetKnobValue arriving in between is
    // never lost: it either shows in this result or leaves the flag set for the next check.
    return isSlotIndex (index) && knobChanged[(size_t) index].exchange (false);
}

bool GlobalData::GetManualOverwrite (int index) const noexcept
{
    return index >= 0 && index < (int) manualOverwrite.size() && manualOverwrite[(size_t) index].load();
}

void GlobalData::SetManualOverwrite (int index, bool moved) noexcept
{
    if (index >= 0 && index < (int) manualOverwrite.size())
        manualOverwrite[(size_t) index].store (moved);
}

//==============================================================================
void GlobalData::SetSize (float size)
{
    guiSize.store (size);
    SafeGuiSettings();
}

void GlobalData::SetKnobResolution (float resolution)
{
    knobResolution.store (resolution);
    SafeGuiSettings();
}

void GlobalData::SetZeroPreset (bool on)
{
    zeroPreset.store (on);
    SafeGuiSettings();
}

std::string GlobalData::GetSerial() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return serial;
}

void GlobalData::SetSerial (const std::string& serialNumber)
{
    {
        const std::lock_guard<std::mutex> lock (textLock);
        serial = cutAtSeparatorOrControl (serialNumber);
    }
    SetSerialUnread (false);
    // textLock has already been released here. SafeGuiSettings takes the file lock and then
    // textLock again through GetSerial, and std::mutex is not recursive, so holding textLock at
    // this point would deadlock.
    SafeGuiSettings();
}

void GlobalData::SetFPS (int framesPerSecond)
{
    // Counts below 1 are ignored, so the division below never sees zero.
    if (framesPerSecond < 1)
        return;

    fps.store (framesPerSecond);
    // At 60 fps the interval is 1000 / 60 = 16 ms; above 1000 fps the division gives 0, which is
    // raised to 1.
    frameInterval.store (std::max (1, 1000 / framesPerSecond));   // a 0 ms timer period would spin
    fpsChanged.store (true);
}

bool GlobalData::CheckFpsChanged()
{
    // Only the caller that clears the flag writes the settings, so one change is written once,
    // from the checking thread.
    if (! fpsChanged.exchange (false))
        return false;

    SafeGuiSettings();
    return true;
}

void GlobalData::ApplyLoadedGuiSettings (const LoadedGuiSettings& loaded)
{
    // Stores straight into the fields rather than through the writing setters, so the settings are
    // written once at the end instead of once per value.
    guiSize.store (loaded.size);
    knobResolution.store (static_cast<float> (loaded.knobResolution));
    {
        const std::lock_guard<std::mutex> lock (textLock);
        serial = cutAtSeparatorOrControl (loaded.serial);
    }
    zeroPreset.store (loaded.zeroPreset);
    // A loaded rate below 1 leaves the current rate as it is.
    if (loaded.fps >= 1)
        SetFPS (loaded.fps);

    SetKnobResolutionChanged (true);
    SafeGuiSettings();
}

std::string GlobalData::BuildGuiSettingsText() const
{
    // Six lines in a fixed order, each "Key = value;" followed by a line break. The knob
    // resolution is truncated to an int, and booleans become 1 or 0.
    return "Size = " + FloatToString (guiSize.load()) + ";\n" + "Knob Resolution = "
           + IntToString (truncateToInt (knobResolution.load())) + ";\n" + "Serial = " + GetSerial() + ";\n"
           + "FPS = " + IntToString (fps.load()) + ";\n" + "ZeroPreset = " + (zeroPreset.load() ? "1" : "0") + ";\n"
           + "MonoMode = " + (monoMode.load() ? "1" : "0") + ";\n";
}

void GlobalData::SafeGuiSettings()
{
    // Without a writer given at construction, nothing is written.
    if (guiSettingsWriter == nullptr)
        return;

    const std::lock_guard<std::mutex> writing (guiSettingsFileLock());
    // The writer runs while the lock is held, so it must not call a setter that writes the
    // settings again, or the non-recursive mutex would deadlock.
    guiSettingsWriter (*this, BuildGuiSettingsText());
}

//==============================================================================
std::string GlobalData::GetDeviceIp() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return deviceIp;
}

void GlobalData::SetDeviceIp (const std::string& ip)
{
    // Address and display parts change together, so no reader sees one without the other.
    const auto parts = octetsForDisplay (ip);
    // The parts are built before taking the lock, which keeps the locked section to the two
    // assignments.
    const std::lock_guard<std::mutex> lock (textLock);
    deviceIp = ip;
    std::copy (parts.begin(), parts.end(), std::begin (ipOctets));
}

std::string GlobalData::GetIpOctet (int k) const
{
    // Only 0 to 3 name a part; any other value gives an empty string without locking.
    if (k < 0 || k > 3)
        return {};
    const std::lock_guard<std::mutex> lock (textLock);
    return ipOctets[k];
}

void GlobalData::SplitIp (const std::string& ip)
{
    const auto parts = octetsForDisplay (ip);
    const std::lock_guard<std::mutex> lock (textLock);
    // Unlike SetDeviceIp, this changes only the display parts and leaves deviceIp as it was.
    std::copy (parts.begin(), parts.end(), std::begin (ipOctets));
}

juce::String GlobalData::GetPresetFilePath() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return presetFilePath;
}

void GlobalData::SetPresetToSave (const juce::String& path)
{
    {
        const std::lock_guard<std::mutex> lock (textLock);
        presetFilePath = path;
    }
    // The path is stored before the request is raised, so whoever answers the request finds it in
    // place.
    SetSavePresetRequest (true);
}

juce::String GlobalData::GetPresetToLoad() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return presetToLoad;
}

void GlobalData::SetPresetToLoad (const juce::String& path)
{
    {
        const std::lock_guard<std::mutex> lock (textLock);
        presetToLoad = path;
    }
    // Same order as SetPresetToSave: the path first, then the load request.
    SetLoadPresetRequest (true);
}

juce::Image GlobalData::GetKnobFilmstrip() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return knobFilmstrip;
}

void GlobalData::SetKnobFilmstrip (const juce::Image& image)
{
    const std::lock_guard<std::mutex> lock (textLock);
    // The filmstrip shares textLock with the texts, so its reads and writes are serialized like
    // the strings.
    knobFilmstrip = image;
}

GlobalData::SystemTime GlobalData::GetLastSendSystemTime() const
{
    const std::lock_guard<std::mutex> lock (textLock);
    return lastSendSystemTime;
}

void GlobalData::SetLastSendSystemTime (const SystemTime& time)
{
    const std::lock_guard<std::mutex> lock (textLock);
    lastSendSystemTime = time;
}

//==============================================================================
std::string GlobalData::GetListEntry (List list, int index) const
{
    // A bad list or index gives an empty string here, and SetListEntry ignores it; both checks
    // happen before locking.
    if (! isListEntry (list, index))
        return {};
    const std::lock_guard<std::mutex> lock (textLock);
    return lists[(size_t) list][(size_t) index];
}

void GlobalData::SetListEntry (List list, int index, const std::string& text)
{
    if (! isListEntry (list, index))
        return;
    const std::lock_guard<std::mutex> lock (textLock);
    lists[(size_t) list][(size_t) index] = text;
}
