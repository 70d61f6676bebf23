#include "SafeAndLoad.h"

#include "GlobalData.h"
#include "Log.h"
#include "ProductConstants.h"
#include "StringConversion.h"
#include "platform/PlatformFolders.h"

#include <locale>
#include <sstream>

namespace
{
// No caller tells the negative results apart; the names are for the reader.
constexpr int done = 1;
constexpr int noAppDataFolder = -1;
constexpr int folderProblem = -2;
constexpr int writeFailed = -3;
constexpr int fileMissing = -4;

// The German texts are what support searches the logs for; they stay word for word.
const char* const noAccessToMakerFolder = "Keine Zugriffsrechte f\xc3\xbc"
                                          "r das Erstellen des Firmen Ordners im APPData Ordner";
const char* const makerFolderFailedOnLoad = "Fehler beim Erstellen des Firmen Ordners im APPData Ordner";
const char* const makerFolderFailedOnSave = "Fehler beim Erstellen des Firmen Ordners im APPData Ordern";
const char* const noAccessToProductFolder = "Keine Zugriffsrechte f\xc3\xbc"
                                            "r das Erstellen des Ger\xc3\xa4"
                                            "te Ordners im APPData Ordner";
const char* const productFolderFailed = "Fehler beim Erstellen des Ger\xc3\xa4"
                                        "te Ordners im APPData Ordner";

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// A slave keeps its number's folder when it takes over as master: its stored unit and serial
// stay its own, and the first instance's files stay the first instance's.
bool usesMastersFolder (const GlobalData& globalData)
{
    return globalData.GetIsMaster() && globalData.GetSlaveNumber() < 2;
}

std::string instanceFolderName (const GlobalData& globalData)
{
    return usesMastersFolder (globalData) ? "1" : IntToString (globalData.GetSlaveNumber());
}

// On disk the files carry the CR LF line ends of Windows text mode. A CR LF that is
// already there stays as it is, so a text read back from a file is written back unchanged.
std::string withCrLf (const std::string& text)
{
    std::string bytes;
    bytes.reserve (text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            bytes += '\r';
        bytes += text[i];
    }
    return bytes;
}

// The text of the file as opened, UTF-8 or UTF-16 with a byte-order mark. JUCE's own
// loaders stop at the size the path has when they ask, which is the new file's size when
// a writer renames one over it mid-read: the text would come back cut short.
std::string loadText (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock bytes;
    char buffer[4096];
    for (int read = in.read (buffer, sizeof (buffer)); read > 0; read = in.read (buffer, sizeof (buffer)))
        bytes.append (buffer, (size_t) read);

    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()).toStdString();
}

// A number at the start of the text in C conventions, or the fallback when there is none.
float floatOr (const std::string& text, float fallback)
{
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    float value = 0.0f;
    return (in >> value) ? value : fallback;
}

GlobalData::LoadedGuiSettings settingsFromItems (const SafeAndLoad::GuiSettingsItems& items, const GlobalData& current)
{
    GlobalData::LoadedGuiSettings loaded;
    loaded.size = floatOr (items.value[0], current.GetGuiSize());
    loaded.knobResolution = StringToInt (items.value[1]);
    // Earlier builds stored a failed reading as the serial number: that is none, and the unit at
    // the stored address links and gets its real one written.
    loaded.serial = items.value[2] == GlobalData::failedSerialReading ? std::string() : items.value[2];
    loaded.zeroPreset = items.value[4] != "0";

    // 0, negative or no number: keep the current rate (and never divide by it).
    const int fps = StringToInt (items.value[3]);
    loaded.fps = fps > 0 ? fps : 0;
    return loaded;
}
}   // namespace

SafeAndLoad::SafeAndLoad (GlobalData* globalDataToUse, const ProductConstants* constants)
    : globalData (globalDataToUse),
      globalSettings (constants)
{
}

juce::File SafeAndLoad::GetSettingsFolder() const
{
    if (globalData == nullptr || globalSettings == nullptr)
        return {};

    const auto appData = PlatformFolders::getLocalAppDataFolder();
    if (appData == juce::File())
        return {};

    return appData.getChildFile (fromUtf8 (globalSettings->GetMakerName()))
        .getChildFile (fromUtf8 (globalSettings->GetProductName()))
        .getChildFile (instanceFolderName (*globalData));
}

int SafeAndLoad::ResolveFolder (Operation operation, juce::File& folder)
{
    if (globalData == nullptr || globalSettings == nullptr)
        return noAppDataFolder;

    const auto appData = PlatformFolders::getLocalAppDataFolder();
    if (appData == juce::File())
        return noAppDataFolder;

    const bool loading = operation == Operation::load;
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

    folder = appData.getChildFile (fromUtf8 (globalSettings->GetMakerName()));
    if (EnsureFolder (folder, loading ? 101 : 111, utf8 (noAccessToMakerFolder), loading ? 103 : 114,
                      utf8 (loading ? makerFolderFailedOnLoad : makerFolderFailedOnSave))
        < 0)
        return folderProblem;

    folder = folder.getChildFile (fromUtf8 (globalSettings->GetProductName()));
    if (EnsureFolder (folder, loading ? 102 : 112, utf8 (noAccessToProductFolder), loading ? 104 : 115,
                      utf8 (productFolderFailed))
        < 0)
        return folderProblem;

    const bool master = usesMastersFolder (*globalData);
    const auto slaveNumber = fromUtf8 (IntToString (globalData->GetSlaveNumber()));
    folder = folder.getChildFile (fromUtf8 (instanceFolderName (*globalData)));

    const int instanceResult =
        master ? EnsureFolder (folder, 112, utf8 (noAccessToProductFolder), 115, utf8 (productFolderFailed))
               : EnsureFolder (folder, 112, "No Access rights to create the Slave Number : " + slaveNumber + "folder",
                               115, "Error on create the Slave Number : " + slaveNumber + "folder");
    return instanceResult < 0 ? folderProblem : done;
}

int SafeAndLoad::EnsureFolder (const juce::File& folder, int noAccessCode, const juce::String& noAccessText,
                               int createFailedCode, const juce::String& createFailedText)
{
    if (folder.isDirectory())
        return done;

    const auto productName = globalSettings->GetProductName();

    // Only a folder that is still to be made depends on the parent's write access.
    if (! folder.exists() && ! folder.getParentDirectory().hasWriteAccess())
    {
        VELLMORIN_LOG (noAccessCode, noAccessText, productName);
        return folderProblem;
    }

    // A regular file of that name can never become the folder.
    if (folder.exists() || folder.createDirectory().failed() || ! folder.isDirectory())
    {
        VELLMORIN_LOG (createFailedCode, createFailedText, productName);
        return folderProblem;
    }
    return done;
}

//==============================================================================
int SafeAndLoad::LoadFiles()
{
    juce::File folder;
    if (const int resolved = ResolveFolder (Operation::load, folder); resolved < 0)
        return resolved;

    const auto file = folder.getChildFile ("IP.txt");
    if (! file.existsAsFile())
        return 0;

    // Not trimmed: the address is taken exactly as stored.
    const auto address = loadText (file);
    if (address.empty())
        return 0;

    globalData->SetDeviceIp (address);
    return done;
}

int SafeAndLoad::SafeFiles (int flag, const std::string& name, const std::string& text)
{
    juce::ignoreUnused (flag);

    juce::File folder;
    if (const int resolved = ResolveFolder (Operation::save, folder); resolved < 0)
        return resolved;

    const auto target = folder.getChildFile (fromUtf8 (name) + ".txt");
    const auto bytes = withCrLf (text);
    return PlatformFolders::writeThroughTemporary (target, bytes.data(), bytes.size(), true) ? done : writeFailed;
}

int SafeAndLoad::LoadVellmorGuiSettings()
{
    juce::File folder;
    if (const int resolved = ResolveFolder (Operation::load, folder); resolved < 0)
        return resolved;

    const auto file = folder.getChildFile ("GuiSettings.txt");
    if (! file.existsAsFile())
        return fileMissing;

    const auto text = loadText (file);
    if (text.empty())
        return done;

    // Applied as one change and written back once, so the file never holds a half-applied load.
    globalData->ApplyLoadedGuiSettings (settingsFromItems (ParseGuiSettings (text), *globalData));
    return done;
}

SafeAndLoad::GuiSettingsItems SafeAndLoad::ParseGuiSettings (const std::string& text)
{
    // By position, whatever the keys: each item ends at its ';', its value starts two
    // characters after its '=' (past the blank). An item whose '=' is missing or lies
    // beyond its ';' has an empty value.
    GuiSettingsItems items;
    size_t itemStart = 0;

    for (int k = 0; k < 5; ++k)
    {
        const auto semicolon = text.find (';', itemStart);
        if (semicolon == std::string::npos)
            break;   // nothing after this can end an item either

        const auto equals = text.find ('=', itemStart);
        if (equals != std::string::npos && equals + 2 <= semicolon)
            items.value[k] = text.substr (equals + 2, semicolon - (equals + 2));

        items.taken[k] = true;
        itemStart = semicolon + 1;
    }
    return items;
}

std::function<void (GlobalData&, const std::string&)> SafeAndLoad::GuiSettingsWriter (const ProductConstants* constants)
{
    return [constants] (GlobalData& data, const std::string& text)
    { SafeAndLoad (&data, constants).SafeFiles (1, "GuiSettings", text); };
}
